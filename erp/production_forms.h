#pragma once
// Production forms: the budgeted cost rows of a form (a labour line from its first job
// type, a material line per input goods item, each priced from the resource's rate in
// force), and the chain of forms a processed component's stages generate (per stage an
// intermediate goods item with its unit, an equipment set-up with its job type, a form
// with its one input and its job type, and its costs). Rows one record generates are
// linked to it in OV_TEMP_REC and removed together before they are generated again, so a
// second save does not double the chain.

#include <QString>

namespace zentra {
class TSTable;
class TZThread;
}  // namespace zentra

namespace zentra::erp {

void AddTempRecLink(const QString& table0, const QString& key0, const QString& table1, const QString& key1,
                    TZThread& session);
// Deletes every row linked to (table0, key0) and the links; a linked table the dictionary
// does not hold is left (its rows cannot be found by a declared key).
void DeleteTempRecLinks(const QString& table0, const QString& key0, TZThread& session);

// Rebuilds (no `linkTable`: the form's cost rows go first) or extends the form's cost rows;
// "delete" only removes them. With a `linkTable` every cost row is linked to it.
// Raises "Define Job Type in BOM!" for a form without a job type.
void CalcProdFormCosts(const QString& prodForm, const QString& marker, const QString& linkTable, const QString& linkKey,
                       TZThread& session);

void ProductionFormSaved(TSTable& form, TZThread& session);     // 3013 of OV_PROD_FORM
void ProductionStagesSaved(TSTable& input, TZThread& session);  // 3013 of OV_PROD_FORM_GOOD

}  // namespace zentra::erp
