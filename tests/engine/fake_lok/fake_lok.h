// Control of the fake LibreOfficeKit library from tests that load it in their own process. The
// library is opened with global visibility, so these are found with dlsym(RTLD_DEFAULT, ...).
//
// Configuration is read from the environment each time the hook or a load runs:
//   FAKE_LOK_OFFICE_SIZE, FAKE_LOK_DOCUMENT_SIZE  announced table sizes (default 216 and 632)
//   FAKE_LOK_REFUSE                 the hook returns null
//   FAKE_LOK_ABSENT                 comma-separated table members left null ("getVersionInfo,paintTile")
//   FAKE_LOK_VERSION                getVersionInfo's text; "-" for null
//   FAKE_LOK_LOAD_ERROR             documentLoadWithOptions fails with this getError text ("-": none)
//   FAKE_LOK_TILE_MODE              getTileMode's value (default 1, BGRA)
//   FAKE_LOK_SAVE_FAILS             saveAs returns 0
//   FAKE_LOK_LOG                    file receiving one line per call ("name arg arg ...")
//   FAKE_LOK_NOISE                  the hook writes this text to standard output
//   FAKE_LOK_OFFICE_CALLBACKS       "type:payload;type:payload" sent by a thread of the library
//                                   once an office callback is registered
//   FAKE_LOK_CALLBACK_REPEAT        how many times that list is sent (default 1)
//   FAKE_LOK_DOCUMENT_TYPE          getDocumentType's value (default 0, text)
//   FAKE_LOK_PASSWORD               the document needs this password: the load asks for it through
//                                   the office callback (type 20) on the loading thread, twice at most
//   FAKE_LOK_UNO_REPORT             how postUnoCommand with notify reports completion (type 16):
//                                   "call" during the call, "thread" from another thread joined
//                                   during the call, "later" from another thread after the call;
//                                   unset: never
//   FAKE_LOK_UNO_FAILS              comma-separated commands reported with "success": false
// Window 404 does not exist: painting or closing it leaves an error for getError.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// The calls recorded since the last reset, one line each.
const char* fake_lok_calls(void);
void fake_lok_reset(void);
// Sends a callback to the registered office (document = 0) or document (document = 1) handler, on
// the calling thread or on a new thread that is joined before returning.
void fake_lok_emit(int document, int type, const char* payload, int other_thread);

#ifdef __cplusplus
}
#endif
