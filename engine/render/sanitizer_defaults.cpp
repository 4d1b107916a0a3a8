// Built into the programs that draw through the GL driver, only when they are built with the
// sanitizers. The driver's threads keep dynamic TLS blocks that the leak checker's exit scan can find
// half torn down and crash on ("Tracer caught signal 11", exit 134); without its __tls_get_addr hook
// the checker leaves those blocks to glibc. Leak checking itself stays on, and ASAN_OPTIONS set in the
// environment still wins over these defaults.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
