/* A library with nothing in it but one function: a real PE file of each bitness for the PE header
   reader, built by each mingw-w64 compiler. */
int zelvano_pe_probe(void) { return 1; }
