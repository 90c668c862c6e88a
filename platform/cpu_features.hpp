#pragma once
// The processor features that decide which engine builds can run here.

namespace brennholt::platform {

// Each flag needs the processor's support and, for the instructions on the wide registers
// (AVX2, FMA, F16C), the operating system's saving of those registers.
struct CpuFeatures {
  bool avx2 = false;
  bool fma = false;
  bool bmi1 = false;
  bool bmi2 = false;
  bool f16c = false;
  bool lzcnt = false;
  bool movbe = false;
};

CpuFeatures detect_cpu_features();

}  // namespace brennholt::platform
