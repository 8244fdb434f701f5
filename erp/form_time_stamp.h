#pragma once
// Schema G's forms of the APOG and PWL data groups record when they were saved: as such a
// form's close query passes, its field bound to TIME takes the current time, so the time
// is saved with the form's data.

namespace zentra {

class TDForm;
class TZThread;

namespace erp {

// Stamps a form in ptEdit or ptAppend that has a data group APOG, and again one that has
// a data group PWL: the field bound to TIME (TIME_ORCL on Oracle) takes the current time
// of the form runtime's clock, written as the session's dialect writes a time. A form in
// another mode, or without such a group or field, is left as it is.
void StampFormTime(TDForm& form, TZThread& session);

}  // namespace erp
}  // namespace zentra
