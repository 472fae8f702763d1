# The shared FFT beside FFTW3 (a comparison only: FFTW is not a dependency of the product), and one
# analyser frame of the spectrum display's engine at each resolution.
find_package(PkgConfig REQUIRED)
pkg_check_modules(FFTW3_BENCH IMPORTED_TARGET fftw3 fftw3f)
if(FFTW3_BENCH_FOUND)
  velqar_add_bench(bench_fft SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bench_fft.cpp
                   LIBS velqar_numeric velqar_spectrum PkgConfig::FFTW3_BENCH)
endif()
