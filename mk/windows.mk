# The Qt-free program cross-built for 64-bit Windows with mingw-w64 (`make windows`), and its
# unit tests and the headless front end run under Wine (`make test-windows`, part of `make test`).
# Debian has no Qt for Windows, so the desktop program is neither built nor run here: its ctest
# also compiles every source of the desktop program's Windows selection with the cross compiler,
# syntax only (no object file, no linking, nothing run), against Debian's Linux Qt headers, with
# the layouts' headers made by Debian's uic (tests gui_windows_syntax.*, label "syntax";
# cmake/gui_windows_syntax_check.cmake).
WIN_DIR   ?= build-windows
WIN_PKGS  := g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine wine64 ccache \
             qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev qt6-charts-dev qt6-svg-dev
EXTRA_PKGS += $(WIN_PKGS)

# Wine keeps its own Windows in a private prefix inside the build folder; one wineserver serves
# every run and is stopped at the end, whatever the outcome.
WIN_WINE_ENV := WINEPREFIX=$(CURDIR)/$(WIN_DIR)/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="

.PHONY: windows test-windows

$(WIN_DIR)/build.ninja:
	cmake -S . -B $(WIN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64-x86_64.cmake \
	  -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache $(CMAKE_ARGS)

windows: deps $(WIN_DIR)/build.ninja
	cmake --build $(WIN_DIR) -j $(JOBS)

# The Linux build is the reference the Windows front end's answers are compared with.
test-windows: windows build
	@tools/wine-session.sh $(WIN_DIR) sh -c '\
	  ctest --test-dir $(WIN_DIR) --output-on-failure -j $(JOBS) && \
	  tests/windows/compare-with-linux.sh $(BUILD_DIR)/bin/brevan-inside-cli $(WIN_DIR)/bin/brevan-inside-cli.exe && \
	  tests/windows/trace_viewer_check.sh $(WIN_DIR)/bin && \
	  wine $(WIN_DIR)/bin/restartHub.exe | tr -d "\r" | grep -x "restartHub: re-enumerated 0 USB mass-storage device(s)"'

test: test-windows
