#!/usr/bin/env bash
# Installs what Tevo needs on Debian 12, builds it, then starts the program (run) or runs all tests (test).
#   bash tools/tevo.sh run [project.tvj]
#   bash tools/tevo.sh test
set -euo pipefail

mode=${1:-}
[ $# -gt 0 ] && shift
case "$mode" in
  run|test) ;;
  *) echo "usage: bash tools/tevo.sh run [project] | test" >&2; exit 64 ;;
esac

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
if [ "$mode" = test ]; then
  # The tests run the optimised code (-O2, as run) but need no debug info, which made the objects
  # several times larger and the links slow. Its own folder, so that run and test do not rebuild
  # each other's objects.
  build=${TEVO_BUILD_DIR:-$root/build-test}
  config=(-DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" -DTEVO_BUILD_TESTS=ON)
else
  build=${TEVO_BUILD_DIR:-$root/build}
  config=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTEVO_BUILD_TESTS=OFF)
fi
jobs=$(nproc 2>/dev/null || echo 2)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    sudo_cmd=(sudo)
  else
    echo "tevo: installing packages needs root; run as root or install sudo" >&2
    exit 1
  fi
fi

packages=(build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-image-formats-plugins qt6-svg-dev libqt6opengl6-dev libglu1-mesa-dev
  libgraphicsmagick++1-dev libqcustomplot-dev libqcustomplot2.1-qt6 libboost-math-dev libopencv-dev
  libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "== installing: ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", b - a }'; }

t0=$(now)
cmake -S "$root" -B "$build" -G Ninja "${config[@]}" >/dev/null
t1=$(now)
cmake --build "$build" -j "$jobs"
t2=$(now)

if [ "$mode" = run ]; then
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "tevo: no display found (DISPLAY is not set). Start it from a graphical session, or under a virtual display:" >&2
    echo "      xvfb-run $build/src/tevo" >&2
    exit 2
  fi
  demo="$root/examples/demo/demo.tvj"
  if [ $# -eq 0 ] && [ -f "$demo" ]; then set -- "$demo"; fi
  exec "$build/src/tevo" "$@"
fi

status=0
(cd "$build" && xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j "$jobs" --timeout 600) || status=$?
t3=$(now)
echo "== wall time: configure $(elapsed "$t0" "$t1") s, build $(elapsed "$t1" "$t2") s, test $(elapsed "$t2" "$t3") s"
# The build budget is kept in processor time (user, system) of everything run above.
times > "$build/processor-time.txt"
echo "== processor time (user, system): $(tail -n 1 "$build/processor-time.txt")"
exit $status
