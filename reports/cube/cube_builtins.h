#pragma once
// The cube reports' script built-ins:
// - "OpenMISReport"(file, values...): the cube report form over the report file of the
//   application's resource folder, its script run; with the values "VIEW_MODE" and a
//   title, that saved view applied on top. Without a screen it does nothing.
// - "OpenMISDesigner"(): the MIS designer (mis_designer.h), for developers and
//   administrators. Without a screen it does nothing.
// - "PivotCube_SetFactsData"(form, query), "PivotCube_SetDimension"(form, field, options),
//   "PivotCube_SetMeasure"(form, field, options), "PivotCube_Activate"(form): feed and
//   build the cube of a cube form given by its address; a form of 0 (or a query of 0) does
//   nothing. A failure is told to the user as the built-in's word and the reason
//   ("SetDimension …"), and the script goes on.
// - "set_pivot_config"(form, dataset): when the form is a cube form, its current view into
//   the dataset's current row (a row of OV_FORM_BR_SQL), posted. Both addresses are
//   converted strictly; a failure raises to the script.

namespace zentra {

class FormRuntime;

void RegisterCubeReports(FormRuntime& runtime);

}  // namespace zentra
