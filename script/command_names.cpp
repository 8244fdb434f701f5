// The names of the built-in commands of the families that other layers implement. The
// program's start-up registers every one of them (tests/app/name_probe_test.cpp holds it
// to that); an engine wired without a layer (a tool, a test) still recognises its names,
// and a call fails with a script error that names the command and its family.

#include "script/engine.h"
#include "script/pending_builtin.h"

namespace zentra {

namespace {

// Two static tables hold names grouped in families, and two functions turn them into placeholder
// entries in the engine's registries: one table feeds the commands, the other the functions. Each
// row pairs a title with one long string of names; registration splits that string and adds one
// entry per name, whose message is already complete with name and title. The row a name stands in
// therefore only decides the wording of its error, while the table it stands in decides which
// registry receives it. The two registrations share no state here beyond the engine passed in, and
// neither relies on the other having run.
struct Family {
    // Goes into the error text inside parentheses, so it is worded as a lower-case phrase that
    // reads well there. Both fields have the same type and rows are filled by position: swapping
    // the two would still compile, and the words of the title would be registered as names.
    const char* title;
    // Only the blank character separates names; a tab or line break in the string would become
    // part of a name. Like the title, this points at a string literal, which lives as long as the
    // program, so nothing here owns or frees memory.
    const char* names;  // blank-separated
};

// The literals of a row are joined by the compiler with nothing between them, so each one that is
// followed by another must end in a blank. Without the blank after "CloseForm", the next literal
// would run on and give the single name "CloseFormCreateNewVersion", and both real names would be
// lost without any compile error. A comma between two literals would instead start a further
// field, which the struct does not have. The rows consist of constant pointers, so the table is
// ready before any code runs.
const Family kCommandFamilies[] = {
    {"forms and the main window",
     "CollapseNavBar CollapseRightPage OpenForm OpenFormTop OpenFormRight OpenFormModal CloseForm "
     "CreateNewVersion AskCloseForm MaximizeForm OnOpenForm_DisableAllFields OnOpenForm_DisablePost "
     "OnOpenForm_HideAllFields OnOpenForm_EnableField OnOpenForm_DataCollect OnOpenForm_DisableField "
     "OnOpenForm_HideField OnOpenForm_ShowField OnOpenForm_RequiredField OnOpenForm_HideTab "
     "OnOpenForm_SetValue OnOpenForm_HideControl OnOpenForm_ShowControl PrepareToolbars CreateToolPanel "
     "CreateEditForm SetCaption SetApplCaption FirstFocus ShowAll ShowSelectedForm ToggleToolbars Cascade "
     "FocusAfterClose"},
    {"controls and fields",
     "SelectRecImage SetTreeView TreeChildUp TreeChildDown TreeNewChild SetEditableFields ShowRecImage "
     "HideControl ShowControl ProtectOnPaste FirstPage NextPage PriorPage LastPage FillEditBox SetBtnCaption "
     "SetColCaption Repaint SetPictBitmap SetLabelCap SetLabelCap1 LabVisible SetEditBox SetControl SetEdit0 "
     "SetEdit SetCell CbLoad CbLoadDataFields CbLoadFromTBL SetInfo BringToFront SendToBack"},
    {"menus, messages, progress and drawing",
     "InputClear InputItem PostMessage NavClick MenuExec SetMainMenu ShowError message_cap MainMenuSet "
     "PopupMenuOpen PopupMenuSet PopupClear PopupClearFull Popup PopupMenuMerge Beep PlaySound ProgBarRange "
     "ProgBarStepBy ProgBarPosition ProgBarVisible ProgMemoClear ProgMemoAdd ProgMemoWrite ProgMemoWriteLast "
     "Ellipse DrawText Line SetTimer SetRefreshTimer"},
    {"data groups, lists and browsing",
     "SelectDeselectRow AskForRelatedRecords FillFromMask LoadEditFields ReLoadEditFields ReLoadEditFields1 "
     "TDeleteAll_sl PanelLoadOrder BrowseFilter ReloadBrowser SetLocator ApplyFilter DisableLocators "
     "SetFixedRows SetFixedCols LoadRows AdjustControls BrowseFirst BrowseLast BrowseNext BrowsePrior "
     "ChangeView BrowseEditInsert BrowseEditUp BrowseEditDown BrowseEditDelete BrowseDragDrop CreateSheet "
     "RefreshRow RefreshActiveRow Refresh FrameCell FormatCells FrameCells CopyTrans PasteTrans"},
    {"embedded SQL, queries and data transfer",
     "NameEmbSQL RunSQL RunEmbSQL ParamsEmbSQL PrepareEmbSQL TPrepare TSQLType TSelClear TSetParam TSetRemote "
     "TSetKParam TExecute CloseEmbSQL FreeEmbSQL FreeLst FreeObject AssignQuery LoadTableSchema ExportTable "
     "ImportTable ShowQuery SetDBConnection CloseDBConnection DesignQuery fixabc ExecuteSQL UpdateField "
     "UpdateTable"},
    {"table objects",
     "TAddLine_sl TSetMemoFld TSetFldTbl TSetFld TEdit TOpenEdit TOpenDelete TOpenAppend TAppend TPost TDelete "
     "TSetUniqueField TSetDataEvents TFreeConnection CloseApplTable CloseTable CloseApplTables CloseConnTable "
     "CloseClientTable TSaveToFile SetFetchRowCount TAddFld TCreateClientEnd TSetName TFreeClientDataSet "
     "TAddIndex TMoveData TEmptyData TNext TPrior TFirst TLast TIndexName TGotoCurRow"},
    {"workflow",
     "OpenBPMStep FinishBPMStep DeleteWorks FollowUpSetup FollowUpResults bpm_send_message FormForward "
     "bpm_startcoordinator bpm_startagent bpm_startfsm bpm_assign_job bpm_event bpm_service bpm_setjobparams "
     "bpm_createactivitysched bpm_closeactivities bpm_untilmessage bpm_connectsteps bpm_deleteactivity "
     "bpm_setprocedurecommend bpm_setprocedurecomment bpm_setprocesscomment bpm_setprocedurebusiness "
     "bpm_setprocessbusiness bpm_setprocedureinfo bpm_setprocessinfo bpm_clientchangescomments "
     "bpm_setsteptimelimit bpm_setstepfinaldate bpm_setsteptofindate bpm_setstepmonitor bpm_setstepstay "
     "bpm_onappend bpm_setstepday bpm_setstepparent bpm_setsteppriority bpm_openatonce bpm_setstepcomment "
     "bpm_finishstep bpm_setsteprgroup bpm_setprocess bpm_updatestepcomment bpm_setstepid bpm_setstepactivity "
     "bpm_setstepbusiness bpm_setstepgood bpm_setstepcontact bpm_setstepinfo bpm_setprocedureowner "
     "bpm_setprocessowner bpm_addcheckpoint bpm_setcheckpoint"},
    {"agents, server and user sessions",
     "ExecuteServer ExecuteServerAsynch Status_to_status0 CheckForProcessAgents CheckForBuckingupStatusRecords "
     "ReloadParameters StartStopScheduler DeleteActiveAgent ChangeTerminalUser ChangeUserPwd ShowAgentCode "
     "Terminate SaveResourceToServer ImportResFiles SelectWorkDB InviteUsers SupportUser BroadcastUsers "
     "TerminateUsers SendVarToCallerAgent SendPopupMessage OpenAgentForm agent_startexpert agent_executeexpert "
     "agent_startplanner agent_runplanner agent_runscheduler agent_startscheduler agent_run agent_free "
     "agent_view agent_code agent_setvar"},
    {"mail, documents and collaboration",
     "Documentor PutNotes PutRecordNotes LoadDirectoryToDocuments ReloadOneMail OpenMailForm OpenMailFormCenter "
     "OpenNewMailForm DeleteMail BeginChatting OpenChatting AttachExternalFile AttachInternalFile "
     "DocumentSharing InsertFormToDoc SelectForAttachment AttachForm CheckForAttachments ViewProcessUpdates "
     "ViewHistory DocView DocRelate DocUnRelate RefreshAllUsersWindows CalendarEntry CalConfirmEntry "
     "DocumentEntry SetDocumentPerm DropDocumentPerm CatalogPermissions mail_setparam mail_send "
     "mail_createandsend mail_senddraft mail_changefolder dcol_set dcol_end dcol_setitem RemoveTelephons "
     "SaveTelephons MassMailSender ContactMailSender"},
    {"Word and Excel",
     "ImportDataFromXLS SaveExcelSheetTbl InitializeExSheets CreatePivotTable PivotFieldProp SetExCell1 "
     "SetExCell2 SetExCellComm1 SetExCellComm2 SetWrdCell ConfigInputFormTable ConfigInputFormForm "
     "LoadInputDocForm SendToExcel StringGridToExcelSheet DisconnectWord DisconnectExcel Excel FixVarsForWord "
     "OpenWordDoc CloseWordDoc SaveAsWordDoc OpenShowWordDoc AppendWordSubDoc ShowWord ShowExcel CreateWordDoc "
     "OpenExcelDoc OpenExcelDocPath SaveAsExcelDoc CloseExcelDoc SendVarsToWordDoc SendVarsToWordDocForm "
     "SetPictureFields SendVarsToWordDocList SendVarsToWordDoc1"},
    {"files, registry and the operating system",
     "AccessReport AccessCommand TopFormAsImage CopyFileNamesToDataSet CopyFiles CopyFile CopyFileFromServer "
     "DeleteFile DeleteFiles PutShortcut DropShortcut WriteRegistry DeleteFromRegistry WriteIni SaveFormToIni "
     "SaveToClipboard LoadFormFromIni SelectAndOpenFile OpenOmrTemplate EditIniFile Browse FileClose "
     "ExecuteExternal ShellExecute DistillDirectory"},
    {"reports and analysis",
     "RepLinkField OpenChart OpenBoxMatrix OpenMISReport OpenMetrics PreviewAscii Print PrintPageFit PrintAscii "
     "PrintGrid set_pivot_config CreateKPI CreateChart CreateRepSheet PivotCube_SetFactsData "
     "PivotCube_SetDimension PivotCube_SetMeasure PivotCube_Activate Protypomeno"},
    {"planning, devices and tool windows",
     "LoadActivitiesExecutor ReloadProject ReloadTopo OpenCameraForm OpenDatabaseManager OpenFileTransfer "
     "OpenJobExecutor OpenJobExecutorPos OpenJobScheduler OpenAPScheduler OpenCoordDraw OpenProjectDraw "
     "OpenTopoDraw OpenCategoryDraw OpenOrganogramme OpenJobTrackingForm OpenJobTracking CloseJobTracking "
     "PictureViewer SchedShowRelatedItems SchedShowAllItems SetScheduler sched_calculate LoadMSProjects "
     "AssignTasksFromScheduler ExecuteQuery hbtapi_proc TapiProgFileAdd"},
    {"developer tools", "SetInstallationParameters FlashDemoHelp ExecuteActionMapItem Recording HelpForm ShowHelp "
                        "ShowActivityHelp zentravel"},
};

// Kept apart from the commands because these names go to the engine's other registry. A name may
// stand in both tables: OpenCameraForm does, and so gets one entry as a command and one as a
// function, each with its own message. The rule about the blank at the end of a continued literal
// holds here too.
const Family kFunctionFamilies[] = {
    {"data sets, tables and lookups",
     "SelectFrom SelectIdentity SelectLastId InsertInto LookUp LookUpId GetApplParameter GetParameter "
     "GetDBConnTableNames SysDbGet RunningSum_K_LOG RunningSum_K_SYNAL GetIsotNearest ExecuteServerFun DSum "
     "VSum AutoNum GetEventAutoNum CurrentPnlRow OpenApplTable TableByName OpenTable OpenConnTable "
     "OpenClientTable TGetConnection OpenDBConnection LoadDatFile TCreateClientStart SaveToClientDataSet "
     "QueryByName QueryRecNo AdjustPanelRow TEOF TBOF TRecordCount TFieldCount TRecNo TGetFldName TGetFld "
     "TGetFldTbl TGetFldNum TGetMemoFld get_datafield FByName TByName TLocate SeekUIndex TSeek TGetBookmark "
     "TGetCurRow TOnUpdateUniqueValue TOnUpdateTask error_message GetLst GetLstItem GetLstCount get_form_sql "
     "DataSetCount CursorTableName CursorRecordID GetDataCName GetDataValue GetXRHSH_ID GetVADOD_ID"},
    {"forms, controls and dialogs",
     "TopForm PreviousForm FByTableName FByResName FormTask FormTaskStr FormParentActivity FormDisabledPost "
     "GetResName GetDataName GetTableName FindComponent FindChildControl GetControl GetEditBox GetProgressBar "
     "PByName DPanels GetControlProp GetInfo GetApplication GetEditText GetEdit GetEditedText "
     "GetEditedStr GetEditedName GetEditedFieldName getfprevfield codevar TSelCount TSelUField TSelValue "
     "TSelRow TSelCol GetOmadLine GetPageDisplayer message_yes_no Input InputShow InputGet SetScreenCursor "
     "GetCursorPosX GetCursorPosY LoadFromClipboard getprinter OpenCameraForm OpenOmrReader GetOmrItem "
     "GetResInfo CreateTreeData"},
    {"files, the system, the session, documents, agents, workflow and mail",
     "FileCreate FileOpen FileWrite FileWriteLn FileRead FileSeek FileExists DirectoryExists CreateDir "
     "ForceDirectories RemoveDir GetCurrentDir ExtractFileName ExpandUNCFileName Dir_GetFileCount "
     "Dir_GetFilePath GetFileNames GetFileText ReadIni SelectDir SelectFile html_gettext GetResourceDir "
     "GetBorowedDocDir GetUserName GetUserId GetComputerName IsAdmin IsDeveloper GetPosMonCount GetPosMon "
     "GetWebService GetExCell1 GetExCellFontColor1 GetExCell2 SaveDataToExcel bpm_createprocess "
     "bpm_assign_info bpm_getagentstep_id bpm_getrecid bpm_checkformessage bpm_getchecklistid agent_create "
     "agent_create_clone agent_getvar agent_find agent_askexpert DocCopyFromServer DocumentEditPerm "
     "DocumentFromRec mail_create mail_addrelatedfile mail_checkdatacollector dcol_start dcol_additem "
     "hbtapi_func"},
};

}  // namespace

// Walks the rows in table order and the names in written order. A new command needs only its name
// in a row, with no change to this code; a new row is picked up by the loop as well, since the
// array takes its size from its initialiser.
void RegisterCommandNames(ScriptEngine& engine)
{
    for (const Family& f : kCommandFamilies) {
        // Converted once per row, outside the inner loop, because every name of the row uses the
        // same title. Latin-1 maps each byte to one character, so titles and names should stay
        // plain ASCII; a UTF-8 letter outside it would turn into several wrong characters.
        const QString family = QString::fromLatin1(f.title);
        // The split gives a list of strings with their own text, which the loop keeps alive to its
        // end; views into the converted string could outlive it. Skipping empty parts makes a
        // doubled or trailing blank harmless, where otherwise an empty name would be registered.
        // The "developer tools" row, for example, gives eight passes, from
        // SetInstallationParameters to zentravel.
        for (const QString& name : QString::fromLatin1(f.names).split(u' ', Qt::SkipEmptyParts)) {
            // The message is built now, not when a script makes the call, so the entry needs
            // nothing from the tables later. Both values are filled in by one arg call: CloseForm
            // gives "The command CloseForm (forms and the main window) is not wired into this
            // engine". The name is passed on exactly as spelled in the table.
            engine.commands().add(
                name,
                PendingCommand{QStringLiteral("The command %1 (%2) is not wired into this engine").arg(name, family)},
                false);
        }
    }
}

// Mirrors the command registration step by step, but differs in the table, the registry and the
// placeholder type, so a change to how names are split or messages are built has to be made in
// both places.
void RegisterFunctionNames(ScriptEngine& engine)
{
    for (const Family& f : kFunctionFamilies) {
        const QString family = QString::fromLatin1(f.title);
        // Same splitting rule as for commands: the written case and underscores are kept, so "TEOF
        // TBOF" gives two names and "get_form_sql" stays one.
        for (const QString& name : QString::fromLatin1(f.names).split(u' ', Qt::SkipEmptyParts)) {
            // Uses the function placeholder, whose text says "function" instead of "command"; for
            // OpenCameraForm, which has both entries, that word and the family title tell a script
            // writer which of the two was called. Here the title is "forms, controls and dialogs",
            // on the command side "planning, devices and tool windows".
            engine.functions().add(
                name,
                PendingFunction{QStringLiteral("The function %1 (%2) is not wired into this engine").arg(name, family)},
                false);
        }
    }
}

}  // namespace zentra
