// The runtime settings of a PRETTLE_SANITIZE build, built into every
// executable: GIMP starts the plug-ins with whatever environment it has, so
// they must not depend on ASAN_OPTIONS reaching them.  Either variable, when
// set, still takes precedence over these.

// Leaks are tools/leak-check's business: GLib, GTK and GEGL keep their type
// system, caches and thread pools to the end, and LeakSanitizer would fail
// every plug-in and test for them.
extern "C" const char *__asan_default_options()
{
  return "detect_leaks=0:print_suppressions=0";
}

// A finding stops the process (the build also passes
// -fno-sanitize-recover), so the test that ran into it fails, and the report
// names the line.
extern "C" const char *__ubsan_default_options()
{
  return "halt_on_error=1:print_stacktrace=1";
}
