#!/usr/bin/env bash
# The table of every Tevo/peer pair before and after a change: each benchmark program of both builds
# run pinned to one core, its cases interleaved and repeated five times (medians), the two builds
# taking turns program by program, the load average printed before and after. Run it on a quiet
# machine (load average well below 1 per core): the timings mean nothing otherwise.
#
#   bench/run_pairs.sh [BEFORE_BUILD] [AFTER_BUILD]      (defaults: build-bench-before, build-bench)
#   CPU=3 REPETITIONS=5 bench/run_pairs.sh ...
#
# The "before" build is made from the commit before the change, e.g.
#   git worktree add /tmp/before <commit> && cmake -S /tmp/before -B build-bench-before -G Ninja \
#     -DCMAKE_BUILD_TYPE=Release -DTEVO_BUILD_BENCHMARKS=ON && cmake --build build-bench-before
# A pair a build lacks shows "-"; a program that fails (exit code 1: a wrong result) is named.
set -u
before=${1:-build-bench-before}
after=${2:-build-bench}
cpu=${CPU:-2}
repetitions=${REPETITIONS:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# program | one-thread filter (a regular expression over the cases of the table)
programs=(
  "matching_filters_bench|(Dilate|Erode)[0-9]+/1/"
  "image_correction_bench|threads:1/"
  "interpolation_bench|_(Nearest|Bilinear|Cubic)(_Row)?/"
  "correlation_interest_bench|/1/"
  "anaglyph_bench|(BuilderInto|MergeTransform)/threads:1/"
  "contrast_lut_bench|(ApplyLookupTables|OpenCvLut)/1/"
  "image_transformation_bench|/1/"
  "rectification_bench|(Projective_(Nearest|Bilinear|Bicubic)|Warp_(Nearest|Bilinear|Bicubic)|Mean_Threads/1/|Distorted_(Collinearity|Remap)_Threads/1/)"
  "delaunay_bench|."
  "image_load_bench|."
)

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)   (pinned to CPU $cpu, $repetitions repetitions, interleaved)"
for entry in "${programs[@]}"; do
  program=${entry%%|*}
  filter=${entry#*|}
  for side in before after; do
    build=$before
    [ "$side" = after ] && build=$after
    binary=$build/bench/$program
    if [ ! -x "$binary" ]; then
      echo "($side: $binary missing)" >&2
      continue
    fi
    taskset -c "$cpu" "$binary" --benchmark_filter="$filter" --benchmark_enable_random_interleaving=true \
      --benchmark_repetitions="$repetitions" --benchmark_out="$work/$side.$program.json" \
      --benchmark_out_format=json > "$work/$side.$program.txt" 2>&1 ||
      echo "*** $side: $program exited $? (a failed run: see its output)" >&2
  done
done
echo "load average after:  $(cut -d' ' -f1-3 /proc/loadavg)"

python3 - "$work" <<'EOF'
import json, os, re, sys

work = sys.argv[1]

def medians(side, program):
    """name -> (time in ms, counters) of the median run (or the single run), failed runs left out."""
    path = os.path.join(work, f"{side}.{program}.json")
    if not os.path.exists(path):
        return {}
    with open(path) as f:
        data = json.load(f)
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
    out, failed = {}, set()
    for b in data.get("benchmarks", []):
        name = b.get("run_name", b["name"])
        if b.get("error_occurred"):
            failed.add(name)
            continue
        median = b.get("run_type") == "aggregate" and b.get("aggregate_name") == "median"
        if median or (b.get("run_type") == "iteration" and name not in out):
            out[name] = (b["real_time"] * scale[b.get("time_unit", "ns")], b)
    return {k: v for k, v in out.items() if k not in failed}

def find(table, pattern):
    for name, value in table.items():
        if re.fullmatch(pattern, name):
            return value
    return None

# label, program, Tevo case, peer case (regular expressions over run names), or a counter pair
pairs = []
for size in (3, 5, 15, 31):
    for kind in ("Dilate", "Erode"):
        pairs.append((f"morphology {kind.lower()} {size}x{size}", "matching_filters_bench",
                      f"BM_Tevo_{kind}{size}/1/real_time", f"BM_OpenCV_{kind}{size}/1/real_time"))
for case in ("Lut", "Mean5", "Gauss5", "Kernel3", "Median3", "Median5", "Minimum5", "Maximum5", "GreyDilate5",
             "GreyErode5"):
    for colour in (0, 1):
        note = " (calls OpenCV)" if case in ("Minimum5", "Maximum5") else ""
        pairs.append((f"correction {case} {'colour' if colour else 'grey'}{note}", "image_correction_bench",
                      ("counter", f"{case}/colour:{colour}/threads:1/.*", "Tevo_ms", "OpenCV_ms"), None))
for colour in ("Grey", "Colour"):
    for mode in ("Nearest", "Bilinear", "Cubic"):
        pairs.append((f"interpolation rows {colour.lower()} {mode.lower()}", "interpolation_bench",
                      f"Tevo_{colour}_{mode}_Row.*", f"OpenCV_{colour}_{mode}.*"))
for kernel in ("CorrelationImage", "CorrelationSearch", "Foerstner", "Moravec"):
    pairs.append((f"{kernel}", "correlation_interest_bench", f"BM_Tevo_{kernel}/1/real_time",
                  f"BM_OpenCV_{kernel}/1/real_time"))
pairs.append(("anaglyph (kept picture)", "anaglyph_bench", "BM_AnaglyphBuilderInto/threads:1/.*",
              "BM_OpenCvMergeTransform/threads:1/.*"))
pairs.append(("contrast tables", "contrast_lut_bench", "BM_ApplyLookupTables/1/real_time", "BM_OpenCvLut/1/real_time"))
for kernel, same, less in (("Trans", "warpPerspective", "warpAffine"), ("DistFree", "undistort maps + remap",
                                                                         "remap, ready maps")):
    for mode in ("Nearest", "Bilinear", "Cubic"):
        pairs.append((f"{kernel} {mode.lower()} vs {same}", "image_transformation_bench",
                      f"BM_Tevo_{kernel}{mode}/1/real_time", f"BM_OpenCVMaps_{kernel}{mode}/1/real_time"))
        pairs.append((f"{kernel} {mode.lower()} vs {less}", "image_transformation_bench",
                      f"BM_Tevo_{kernel}{mode}/1/real_time", f"BM_OpenCV_{kernel}{mode}/1/real_time"))
for mode in ("Nearest", "Bilinear", "Bicubic"):
    pairs.append((f"rectification {mode.lower()}", "rectification_bench", f"Tevo_Projective_{mode}/.*",
                  f"OpenCV_Warp_{mode}/.*"))
pairs.append(("rectification mean of two", "rectification_bench", "Tevo_Mean_Threads/1/.*", "OpenCV_Mean_Threads/1/.*"))
pairs.append(("rectification distorted (ready maps)", "rectification_bench",
              "Tevo_Distorted_Collinearity_Threads/1/.*", "OpenCV_Distorted_Remap_Threads/1/.*"))
for kind in ("uniform", "grid"):
    for n in (100000, 1000000):
        pairs.append((f"Delaunay {kind} {n}", "delaunay_bench", f"Tevo/{kind}/{n}/.*", f"CGAL/{kind}/{n}/.*"))
for kind in ("Jpeg", "Tiff"):
    pairs.append((f"load 100 MP {kind.upper()}", "image_load_bench", f"BM_TmcmLoad{kind}/.*",
                  f"BM_GraphicsMagickLoad{kind}/.*"))

def ratio(side, program, tevo, peer, fallback=None):
    table = medians(side, program)
    if isinstance(tevo, tuple):
        _, pattern, ours, theirs = tevo
        found = find(table, pattern)
        if not found:
            return None, None, None
        counters = found[1]
        return counters.get(ours), counters.get(theirs), counters.get(ours) / counters.get(theirs)
    t, p = find(table, tevo), find(table, peer)
    # A peer the before build lacks is taken from the after run (marked).
    if t and not p and fallback:
        p = find(fallback, peer)
        if p:
            return t[0], p[0], -(t[0] / p[0])
    if not t or not p:
        return (t[0] if t else None), (p[0] if p else None), None
    return t[0], p[0], t[0] / p[0]

def cell(value, digits=1):
    return "-" if value is None else f"{value:.{digits}f}"

print()
print(f"{'pair (one thread)':46} {'Tevo ms':>9} {'peer ms':>9} {'before':>7} {'Tevo ms':>9} {'peer ms':>9} {'after':>7}")
print(f"{'':46} {'--- before ---':>27} {'--- after ---':>27}")
for label, program, tevo, peer in pairs:
    t0, p0, r0 = ratio("before", program, tevo, peer, medians("after", program))
    t1, p1, r1 = ratio("after", program, tevo, peer)
    mark = ""
    if r0 is not None and r0 < 0:
        r0, mark = -r0, "*"
    print(f"{label:46} {cell(t0):>9} {cell(p0):>9} {cell(r0, 2) + mark:>7} {cell(t1):>9} {cell(p1):>9} {cell(r1, 2):>7}")
print("\nratio = Tevo / peer (medians); * = the before build lacks this peer, its time is the after run's.")
EOF
