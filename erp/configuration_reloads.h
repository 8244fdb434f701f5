#pragma once
// A saved parameter or translation row reloads what the application and the session read
// them from: the new list is built whole and swapped in, so a reader on another thread
// keeps the list it holds until it asks again; a load that fails leaves the old list in
// place (and is logged), as a half-read list would drop parameters every session uses.

namespace zentra {
class TSTable;
class TZThread;
}  // namespace zentra

namespace zentra::erp {

void ReloadParameters(TSTable& parameter, TZThread& session);  // 3013 of OV_PARAM
void ReloadTranslations(TSTable& message, TZThread& session);  // 3013 of OV_UMESSAGE

}  // namespace zentra::erp
