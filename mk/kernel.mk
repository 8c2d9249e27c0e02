# Real-kernel tests (tests/kernel): a distribution kernel booted in QEMU with a small initramfs.
EXTRA_PKGS += qemu-system-x86 linux-image-amd64 busybox-static cpio kmod socat
