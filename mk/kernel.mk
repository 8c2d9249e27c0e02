# Real-kernel tests (tests/kernel): a distribution kernel booted in QEMU with a small initramfs
# (setcap goes into it, for the query helper's capability).
EXTRA_PKGS += qemu-system-x86 linux-image-amd64 busybox-static cpio kmod socat libcap2-bin
