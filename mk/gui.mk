# The desktop program (Qt 6 Widgets, Multimedia, Charts, Svg), its global hot key (xcb) and its
# end-to-end runs under a virtual X server, with a tray host and with a window manager alone.
EXTRA_PKGS += qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev qt6-charts-dev qt6-svg-dev libqt6opengl6-dev \
              qt6-qpa-plugins libxcb1-dev fonts-dejavu-core \
              xvfb xauth trayer openbox xdotool x11-utils desktop-file-utils appstream

# Pictures of the result window (states 0, 1, 3, and 1 as on X11 where Escape is grabbed), the
# information window and the engineering view, at 100% and 200%, in $(BUILD_DIR)/screenshots/.
.PHONY: screenshots
screenshots: build
	cmake --build $(BUILD_DIR) --target screenshots
# This file is read before the Makefile's own first target; keep `make` meaning `make all`.
.DEFAULT_GOAL := all

# Ten minutes of `watch` and the desktop program with a card coming and going every two seconds
# (bench/soak); by hand, not part of `make test`.
.PHONY: soak
soak: build
	bench/soak/soak.sh --cli $(CLI) --gui $(BUILD_DIR)/bin/brevan-inside --out $(BUILD_DIR)/soak
