# The fuzz targets and the dictionary each uses: "<target>:<dictionary>". Sourced by the runs.
fuzz_targets=(
  record_reader:records
  tivver_input:tivver
  tivver_solution:tivver
  rectangle_request:rectangle
  dxf_import:dxf
  svg_export:svg
  corel_bridge:json
  neon_library:neon
)
# Limits every run holds each input to: a hang, a crash or memory beyond them is a finding.
fuzz_limits=(-timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=2048)
