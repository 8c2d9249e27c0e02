# Debian packages (CPack) and the tools that check them and the install metadata.
EXTRA_PKGS += dpkg-dev lintian fakeroot

.PHONY: package
package: build
	cd $(BUILD_DIR) && cpack
	@ls -1 $(BUILD_DIR)/packages/*.deb
