// A library that looks like the Firebird client but lacks isc_service_query, to see the loader
// name what is missing.
extern "C" {
int isc_service_attach() { return 0; }
int isc_service_start() { return 0; }
int isc_service_detach() { return 0; }
int fb_interpret() { return 0; }
void isc_get_client_version(char* text) { text[0] = 0; }
}
