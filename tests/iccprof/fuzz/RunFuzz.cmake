# Runs each ICC fuzzer for SECONDS seconds from a small seed corpus: a few of the system's
# sample profiles when present, else an empty corpus. Fails when a fuzzer finds a fault.
set(seeds ${FUZZ_DIR}/fuzz-seeds)
file(MAKE_DIRECTORY ${seeds})
foreach(f /usr/share/color/icc/Gray.icc /usr/share/color/icc/LStar-RGB.icc
          /usr/share/color/icc/compatibleWithAdobeRGB1998.icc /usr/share/color/argyll/ref/sRGB.icm)
  if(EXISTS ${f})
    file(COPY ${f} DESTINATION ${seeds})
  endif()
endforeach()
foreach(target bytes summary)
  set(corpus ${FUZZ_DIR}/fuzz-corpus-${target})
  file(MAKE_DIRECTORY ${corpus})
  execute_process(
    COMMAND ${FUZZ_DIR}/fuzz_iccprof_${target} -max_total_time=${SECONDS} -max_len=16384 -rss_limit_mb=1024
            -artifact_prefix=${FUZZ_DIR}/fuzz-crash-${target}- ${corpus} ${seeds}
    RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "fuzz_iccprof_${target} failed (${rc}):\n${err}")
  endif()
endforeach()
