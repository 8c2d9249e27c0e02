# Front door: `make run` shows the tool working, `make test` builds and passes the tests.
# Both install whatever Debian packages are missing first.

BUILD_DIR ?= build
SAN_DIR   ?= build-san
TSAN_DIR  ?= build-tsan
JOBS      ?= $(shell nproc)

# Build and unit-test needs.
CORE_PKGS := cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev \
             libcli11-dev nlohmann-json3-dev libudev-dev libsgutils2-dev ccache
# Extra needs of the real-kernel tests, the desktop program and the other areas; each area's
# mk/*.mk appends here.
EXTRA_PKGS :=
-include mk/*.mk

CLI := $(BUILD_DIR)/bin/brevan-inside-cli

# The compiler cache keys on paths relative to the checkout, so another clone or worktree of the
# project reuses what this one compiled.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1

.PHONY: all deps configure build check-layout test sanitize tsan run clean

all: build

deps:
	@tools/install-deps.sh $(CORE_PKGS) $(EXTRA_PKGS)

$(BUILD_DIR)/build.ninja:
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_ARGS)

configure: deps $(BUILD_DIR)/build.ninja

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The system's headers belong to platform/<os>/, gui/<os>/ and tools/ alone; everything else
# reaches the system through platform/'s neutral headers. The list: the POSIX and Linux headers
# (unistd.h, fcntl.h, dirent.h, poll.h, signal.h, pthread.h, dlfcn.h, pwd.h, grp.h, termios.h,
# spawn.h, elf.h, link.h, sched.h, mntent.h, sys/*, linux/*, scsi/* with sg3-utils' sg_lib.h,
# asm/*, netinet/*, arpa/*, libudev.h) and the Windows ones (windows.h, winioctl.h, ntddscsi.h,
# dbt.h, setupapi.h, cfgmgr32.h, aclapi.h, shellapi.h, shlobj.h, winver.h, winreg.h, winternl.h,
# tlhelp32.h, io.h, direct.h, process.h, mmsystem.h). The C++ library's own headers (<csignal>,
# <filesystem>, ...) are no system's and stay allowed. tests/ and bench/ keep theirs: they plant
# links, FIFOs and size limits and start processes to prove what the product code refuses.
# Nor does anything there include a header of a system's folder.
SYSTEM_HEADERS := (sys|linux|scsi|asm|netinet|arpa)/[^>]*|(unistd|fcntl|dirent|poll|signal|pthread|dlfcn|pwd|grp|termios|spawn|elf|link|sched|mntent|libudev|windows|winioctl|ntddscsi|dbt|setupapi|cfgmgr32|aclapi|shellapi|shlobj|winver|winreg|winternl|tlhelp32|io|direct|process|mmsystem)\.h
NEUTRAL_SOURCES = $(shell find platform device detection console shell cli gui \
  \( -path platform/linux -o -path platform/windows -o -path gui/linux -o -path gui/windows \) \
  -prune -o -type f \( -name '*.cpp' -o -name '*.h' \) -print)

# Qt belongs to gui/ alone: the headless front end and everything below it stay free of it.
# Only the device layer opens and closes drive handles; everything above holds a drive through a
# DriveSession, the one owner of a handle.
check-layout:
	@! grep -rnE '^\s*#\s*include\s*[<"](Q|qt)' $(wildcard platform device detection console shell cli) \
	  || { echo "Qt included outside gui/ (above)"; exit 1; }
	@! grep -nE '^\s*#\s*include\s*<($(SYSTEM_HEADERS))>' $(NEUTRAL_SOURCES) \
	  || { echo "system header outside platform/<os>/, gui/<os>/ and tools/ (above)"; exit 1; }
	@! grep -nE '^\s*#\s*include\s*"(platform|gui)/(linux|windows)/' $(NEUTRAL_SOURCES) \
	  || { echo "a system's own header included outside its folder (above)"; exit 1; }
	@! grep -rnE '(\.|->)(OpenDrive|CloseDrive)\(' $(wildcard platform detection console shell cli gui tools) \
	  || { echo "a drive opened or closed outside device/: hold it through a DriveSession (above)"; exit 1; }

test: check-layout build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

# Unit tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
sanitize: deps
	cmake -S . -B $(SAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBREVAN_SANITIZE=ON \
	  -DBREVAN_BENCH=OFF -DBREVAN_WERROR=ON $(CMAKE_ARGS)
	cmake --build $(SAN_DIR) -j $(JOBS)
	ctest --test-dir $(SAN_DIR) --output-on-failure -j $(JOBS) -LE kernel

# The tests labelled "threads" again under ThreadSanitizer: the control service thread with the
# headless loop and with the Qt loop, and the watch command's real cycle. Only their programs
# are built.
tsan: deps
	cmake -S . -B $(TSAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBREVAN_TSAN=ON \
	  -DBREVAN_BENCH=OFF -DBREVAN_WERROR=ON $(CMAKE_ARGS)
	cmake --build $(TSAN_DIR) -j $(JOBS) --target threaded_tests
	TSAN_OPTIONS="suppressions=$(CURDIR)/tests/tsan.supp second_deadlock_stack=1" \
	  ctest --test-dir $(TSAN_DIR) --output-on-failure -j $(JOBS) -L threads

# The main job end to end on the simulated reader: a Brevan card, a QJ card and a plain card
# are inserted and removed in turn; every change of the verdict window is printed.
run: build
	$(CLI) --sim demo watch --for 34

clean:
	rm -rf $(BUILD_DIR) $(SAN_DIR) $(TSAN_DIR) $(FUZZ_DIR) $(WIN_DIR)
