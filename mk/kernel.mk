# Real-kernel tests (tests/kernel): a distribution kernel booted in QEMU with a small initramfs
# (setcap goes into it, for the query helper's capability; sg3-utils gives the guest sg_dd,
# sg_readcap and sg_inq, the peers the console case and the benchmarks compare against).
EXTRA_PKGS += qemu-system-x86 linux-image-amd64 busybox-static cpio kmod socat libcap2-bin sg3-utils
