# 64-bit time_t and file offsets on every target. glibc's 32-bit targets
# (armhf, i386) still default to 32 bits, where mktime and localtime end in
# January 2038 and refuse any later --at; elsewhere these are already the
# default and change nothing.
add_compile_definitions(_TIME_BITS=64 _FILE_OFFSET_BITS=64)
