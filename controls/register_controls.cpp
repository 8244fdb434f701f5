#include "controls/register_controls.h"

#include "controls/dlist.h"
#include "controls/element_browser.h"
#include "controls/element_component.h"
#include "controls/element_label.h"
#include "controls/element_media.h"
#include "controls/element_nav.h"
#include "controls/element_notes.h"
#include "controls/element_progress.h"
#include "controls/list_drag_drop.h"
#include "controls/list_grid.h"
#include "controls/selection_list.h"
#include "forms/dpanel.h"
#include "forms/form_elements.h"
#include "forms/form_runtime.h"
#include "platform/format/number_text.h"
#include "script/engine.h"
#include "script/object_registry.h"

#include <algorithm>

namespace zentra {

namespace {

TListGrid& gridOf(CommandCall& call)
{
    return *static_cast<TListGrid*>(call.engine.objects().Require(call.args.at(0), QStringLiteral("TStringGrid1")));
}

int number(const QString& text, int def)
{
    return int(StrToInt64Safe(text, def));
}

void registerGridCommands(ScriptEngine& engine)
{
    using namespace builtin_kinds;
    // FrameCell(grid, colour, width): a frame around the cell being painted.
    engine.commands().add(QStringLiteral("FrameCell"), Takes(Handle, Text).Optional({Whole}), [](CommandCall& call) {
        TListGrid& grid = gridOf(call);
        grid.FrameCell(ScriptCellColor(call.args.at(1)), number(call.args.at(2), 1));
    });
    // FormatCells(grid, first column, first row, last column, last row, options)
    engine.commands().add(QStringLiteral("FormatCells"), Takes(Handle).Optional({Whole, Whole, Whole, Whole, Text}),
                          [](CommandCall& call) {
                              TListGrid& grid = gridOf(call);
                              const TCellFormat format{number(call.args.at(2), -1), number(call.args.at(1), -1),
                                                       number(call.args.at(4), -1), number(call.args.at(3), -1),
                                                       call.args.at(5)};
                              // Asked again on every paint, a range is kept once.
                              if (std::find(grid.Formats.begin(), grid.Formats.end(), format) == grid.Formats.end())
                                  grid.Formats.push_back(format);
                          });
    // FrameCells(grid, first column, first row, last column, last row, colour, width)
    engine.commands().add(QStringLiteral("FrameCells"),
                          Takes(Handle).Optional({Whole, Whole, Whole, Whole, Text, Whole}), [](CommandCall& call) {
                              TListGrid& grid = gridOf(call);
                              const TCellFrame frame{ScriptCellColor(call.args.at(5)), number(call.args.at(2), 0),
                                                     number(call.args.at(1), 0),       number(call.args.at(4), 0),
                                                     number(call.args.at(3), 0),       number(call.args.at(6), 1)};
                              if (std::find(grid.Frames.begin(), grid.Frames.end(), frame) == grid.Frames.end())
                                  grid.Frames.push_back(frame);
                          });
}

}  // namespace

void RegisterFormControls(FormRuntime& runtime)
{
    runtime.Elements.AddClass<TDList>(form_kind::DataList, ElementOwner::Form, false);
    runtime.Elements.AddClass<TNav>(form_kind::Navigator, ElementOwner::Form, true);
    runtime.Elements.AddClass<TLabel1>(form_kind::Label, ElementOwner::Panel, true);
    runtime.Elements.AddClass<TProgBar1>(form_kind::ProgressBar, ElementOwner::Form, true);
    runtime.Elements.AddClass<TProgMemo1>(form_kind::ProgressMemo, ElementOwner::Form, true);
    // A toolbar and a notes frame may also stand on the form itself, outside a group's panel,
    // where a group shown as a list would cover them.
    runtime.Elements.AddClass<TToolBar1>(form_kind::ToolBar, ElementOwner::Form, true);
    runtime.Elements.AddClass<TMediaPlayer1>(form_kind::MediaPlayer, ElementOwner::Form, false);
    runtime.Elements.AddClass<TZComponent>(form_kind::Component, ElementOwner::Panel, true);
    runtime.Elements.AddClass<TNoteFrame>(form_kind::Notes, ElementOwner::Form, true);
    runtime.Elements.AddClass<TBrowseFrame>(form_kind::Browser, ElementOwner::Form, true);
    // Aligned splitters are read back after the controls they separate: saved last.
    runtime.Elements.Add(form_kind::Splitter,
                         {[](TComponent* owner) -> TControl* { return new TSplitter1(owner); },
                          [](TControl& c, TRes& res) { static_cast<TSplitter1&>(c).LoadFromRes(res); },
                          [](const TControl& c, TRes& res) {
                              const auto* splitter = dynamic_cast<const TSplitter1*>(&c);
                              if (splitter)
                                  splitter->SaveToRes(res);
                              return splitter != nullptr;
                          },
                          ElementOwner::Form, true, true});
    runtime.Lists = [](TDataPanel&, TDPanel& panel) -> TDataListPort* {
        auto* list = new TDList(panel.Owner() ? panel.Owner() : &panel);
        list->SetParent(&panel);
        return list;
    };
    runtime.SelectionLists = MakeGridSelectionList;
    InstallRowDrop();
    registerGridCommands(runtime.Engine());
    // The filters of a form's list: its search fields' conditions and the caller's, the
    // list moving with the scroll code (4 keeps the page, anything else starts at the top).
    runtime.BrowseFilter = [](TDForm* form, const QString& condition, int code) {
        if (TDList* list = form ? FirstDataList(*form) : nullptr)
            list->ApplyColumnFilters(condition, code == list_move::Reload ? list_move::Reload : list_move::First);
    };
}

}  // namespace zentra
