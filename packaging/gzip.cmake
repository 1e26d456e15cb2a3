# Compresses INPUT into OUTPUT as gzip -9n does: cmake -DINPUT=... -DOUTPUT=... -P gzip.cmake.
# With SOURCE_DATE_EPOCH set, the gzip header holds no time, so every build gives the same bytes.
set(ENV{SOURCE_DATE_EPOCH} 0)
file(ARCHIVE_CREATE OUTPUT "${OUTPUT}" PATHS "${INPUT}" FORMAT raw COMPRESSION GZip
  COMPRESSION_LEVEL 9)
