# Real-kernel tests (tests/kernel): a distribution kernel booted in QEMU with a small initramfs
# (setcap goes into it, for the query helper's capability; sg3-utils gives the guest sg_dd,
# sg_readcap and sg_inq, the peers the console case and the benchmarks compare against).
EXTRA_PKGS += qemu-system-x86 linux-image-amd64 busybox-static cpio kmod socat libcap2-bin sg3-utils
# f3probe: the peer of the capacity probe's benchmark.
EXTRA_PKGS += f3

# The real-kernel benchmarks against sg3-utils (bench/kernel); by hand, not part of `make test`.
.PHONY: bench-kernel
bench-kernel: build
	bench/kernel/run.sh --cli $(CLI) --cache $(BUILD_DIR)/kernel-cache --work $(BUILD_DIR)/bench-kernel
