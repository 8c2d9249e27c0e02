# Debian packages (CPack) and the tools that check them and the install metadata (getcap for
# the capability the postinst gives the query helper).
EXTRA_PKGS += dpkg-dev lintian fakeroot scdoc man-db bash-completion libcap2-bin

.PHONY: package
package: build
	cd $(BUILD_DIR) && cpack
	@ls -1 $(BUILD_DIR)/packages/*.deb
