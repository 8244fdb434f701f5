/*
 * Brings the rows of a workbook sheet into the application's tables, in two halves joined by a
 * text file. UploadMasterDataSheet turns the sheet into lines of separated cells and sends them to
 * the server; ImportMasterDataFile reads such a file back and ImportMasterDataLines hands each row
 * to the import function of its sheet. One SheetImporter serves all rows of a sheet and holds its
 * statements and found ids. Rows are matched by code, name or title, so importing again updates
 * them instead of adding duplicates, and the first failing row ends the import with its row
 * number.
 */
#include "admin/master_data_import.h"

#include "core/users/mail_account_secrets.h"

#include "admin/grid_import.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "core/users/password_hash.h"
#include "office/office_error.h"
#include "office/workbook.h"
#include "office/xlsx_reader.h"
#include "platform/base/day_number.h"
#include "platform/base/exception.h"
#include "platform/base/exception_message.h"
#include "platform/base/path_resolver.h"
#include "platform/db/connection.h"
#include "platform/db/driver.h"
#include "platform/db/row_store.h"
#include "script/format_bridge.h"
#include "services/file_transfer.h"
#include "storage/resources/project_folders.h"
#include "storage/schema/schema_model.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QVariant>

#include <map>
#include <memory>
#include <set>

namespace zentra {

namespace {

// Follows every cell in a line, the last one too; MasterDataFileLines writes it and Row splits at
// it.
const QString kSeparator = QStringLiteral("#@!");
// 256 shifted by 20 bits is 268,435,456 bytes; a file of just that size still passes.
constexpr qint64 kMaxImportFileBytes = 256ll << 20;

const QStringList& mappedSheets()
{
    // Matched exactly, case included. "Productboms" has no test of its own in
    // ImportMasterDataLines but takes the final else, so a name added here without a branch there
    // would be imported as a bill of materials.
    static const QStringList names{"Accounts",   "Associates", "MAccounts",  "Contacts",
                                   "Businesses", "Products",   "Productboms"};
    return names;
}

using Values = QList<QVariant>;

// A text value as the rows store it: an empty text is NULL.
QVariant text(const QString& value)
{
    return value.isEmpty() ? QVariant() : QVariant(value);
}

bool found(const QString& id)
{
    // Ids travel as text here: empty means no row or a null key, and "0" counts as no key as well.
    return !id.isEmpty() && id != u"0";
}

// The statements of one sheet's import on the session's connection: prepared once each,
// values bound by position, every table and field checked against the dictionary before
// its first statement, and the ids found by natural keys kept for the rest of the sheet
// (every write of the sheet goes through here, so they stay true).
class SheetImporter {
public:
    // Borrows the session's connection and schema as plain pointers, so the session must outlive
    // the importer.
    explicit SheetImporter(TZThread& session) : m_session(session)
    {
        if (!session.Connection || !session.Application || !session.Application->Schema)
            throw Exception(QStringLiteral("The master-data import needs the application's database and dictionary"));
        m_connection = session.Connection.get();
        m_schema = session.Application->Schema.get();
    }

    // The first column of the first row, as text; empty when there is none.
    QString Find(const QString& table, const QString& sql, const Values& values)
    {
        // Only the table is checked; the fields named in the SQL are the caller's to get right.
        check(table, {});
        db::Statement& st = prepared(sql, values);
        st.execute();
        db::RowStore store;
        store.reset(st.columnCount());
        QString id;
        if (st.fetch(store)) {
            const db::Cell& cell = store.cell(0, 0);
            switch (cell.kind) {
            case db::Cell::Integer: id = QString::number(cell.integer); break;
            case db::Cell::Float: id = QString::number(cell.real, 'g', 17); break;
            case db::Cell::Text: id = store.text(cell); break;
            // A null first column leaves id empty, so it reads like no row at all.
            default: break;
            }
        }
        // The statement is kept for later rows, so it is finished here before it is bound again.
        st.finish();
        return id;
    }

    // A row of `table` found by one field's value: its key, or empty.
    QString FindBy(const QString& table, const QString& field, const QString& value)
    {
        check(table, {field});
        // A table's key column bears the table's own name, which is why %1 stands twice: SELECT
        // OV_USER FROM OV_USER WHERE (UNAME=:P1).
        return Find(table, QStringLiteral("SELECT %1 FROM %1 WHERE (%2=:P1)").arg(table, field), {value});
    }

    // Inserts a row and answers its key.
    QString Create(const QString& table, const QStringList& fields, const Values& values)
    {
        check(table, fields);
        QStringList places;
        for (int i = 1; i <= fields.size(); ++i)
            places << QStringLiteral(":P%1").arg(i);
        run(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, fields.join(u','), places.join(u',')), values);
        // The identity is the connection's last one, so no other insert may come between.
        return QString::number(m_connection->lastIdentity());
    }

    // Updates the row `id` when it is found, else inserts one; answers the row's key.
    QString Upsert(const QString& table, const QString& id, const QStringList& fields, const Values& values)
    {
        if (!found(id))
            return Create(table, fields, values);
        check(table, fields);
        QStringList sets;
        for (int i = 1; i <= fields.size(); ++i)
            sets << fields[i - 1] + QStringLiteral("=:P%1").arg(i);
        // With two fields the text ends SET CODE=:P1,TITLE=:P2 WHERE (OV_GOOD=:P3), and the id is
        // appended as the third value to match.
        run(QStringLiteral("UPDATE %1 SET %2 WHERE (%1=:P%3)").arg(table, sets.join(u',')).arg(fields.size() + 1),
            Values(values) << id);
        return id;
    }

    void Run(const QString& table, const QString& sql, const Values& values)
    {
        check(table, {});
        run(sql, values);
    }

    // A row found by one value, made with `fields` when missing; cached for the sheet.
    QString FindOrCreate(const QString& table, const QString& field, const QString& value, const QStringList& fields,
                         const Values& values)
    {
        // An empty cell never makes a blank row; the caller gets an empty id and decides whether
        // that is allowed.
        if (value.isEmpty())
            return {};
        // The key leaves out the searched field, so within a sheet a table must be looked up by
        // one field only. The \x1 keeps table name and value apart.
        const QString key = table + u'\x1' + value;
        if (auto it = m_ids.find(key); it != m_ids.end())
            return it->second;
        QString id = FindBy(table, field, value);
        if (!found(id))
            id = Create(table, fields, values);
        // Later rows with the same value get this id without a query, and their other values are
        // not written.
        m_ids[key] = id;
        return id;
    }

    QString User(const QString& name)
    {
        return FindOrCreate(QStringLiteral("OV_USER"), QStringLiteral("UNAME"), name, {QStringLiteral("UNAME")},
                            {name});
    }

    QString Position(const QString& code, bool withResource)
    {
        if (code.isEmpty())
            return {};
        // Uses the same key form as FindOrCreate. A hit returns before the resource step, so
        // withResource has to stay the same through a sheet, as it does in each import function
        // here.
        const QString key = QStringLiteral("OV_POS\x1") + code;
        if (auto it = m_ids.find(key); it != m_ids.end())
            return it->second;
        QString id = FindBy(QStringLiteral("OV_POS"), QStringLiteral("POS_D"), code);
        if (!found(id)) {
            // No filter or order: the new position goes to whichever unit comes back first, or to
            // none (NULL) when the table is empty.
            const QString unit =
                Find(QStringLiteral("OV_ORGAN_UNIT"), QStringLiteral("SELECT OV_ORGAN_UNIT FROM OV_ORGAN_UNIT"), {});
            id = Create(QStringLiteral("OV_POS"), {"POS_D", "POS_TITLE", "OV_ORGAN_UNIT"}, {code, code, text(unit)});
        }
        // Done for a position that already existed too, so its resource row is created or
        // refreshed.
        if (withResource)
            Resource(QStringLiteral("OV_POS"), id, code, QStringLiteral("Department"));
        m_ids[key] = id;
        return id;
    }

    void Resource(const QString& type, const QString& id, const QString& title, const QString& name)
    {
        // A resource is tied to its record by RTYPE, the record's table name, plus RECID, so a
        // second import renews the title instead of adding a row.
        const QString resource =
            Find(QStringLiteral("OV_RESOURCE"),
                 QStringLiteral("SELECT OV_RESOURCE FROM OV_RESOURCE WHERE (RTYPE=:P1) AND (RECID=:P2)"), {type, id});
        Upsert(QStringLiteral("OV_RESOURCE"), resource, {"RECID", "RTITLE", "RTYPE", "RNAME"},
               {id, text(title), type, name});
    }

    QString Unit(const QString& code, bool withDescription)
    {
        // The flag matters only when the unit is created, where the code doubles as its
        // description; an existing unit is left as it is.
        return withDescription ? FindOrCreate(QStringLiteral("OV_UNITMEAS"), QStringLiteral("CODE"), code,
                                              {QStringLiteral("CODE"), QStringLiteral("DESCR")}, {code, code})
                               : FindOrCreate(QStringLiteral("OV_UNITMEAS"), QStringLiteral("CODE"), code,
                                              {QStringLiteral("CODE")}, {code});
    }

private:
    struct Prepared {
        QStringList names;
        std::unique_ptr<db::Statement> statement;
    };

    db::Statement& prepared(const QString& sql, const Values& values)
    {
        // The SQL text is the key, so each different field list gets its own statement: inserting
        // associates with and without a password uses two.
        auto it = m_statements.find(sql);
        if (it == m_statements.end()) {
            const db::ParsedSql parsed = db::parseParameters(sql);
            db::Driver& driver = m_connection->driver();
            it = m_statements.emplace(sql, Prepared{parsed.names, driver.prepare(driver.translate(parsed.sql))}).first;
        }
        Prepared& p = it->second;
        // The number after the last P picks the value: P3 takes values[2]. A number beyond the
        // list binds a null QVariant.
        for (int i = 0; i < p.names.size(); ++i)
            p.statement->bind(i, values.value(p.names[i].section(u'P', -1).toInt() - 1));
        return *p.statement;
    }

    void run(const QString& sql, const Values& values)
    {
        db::Statement& st = prepared(sql, values);
        st.execute();
        st.finish();
    }

    // The dictionary must know the table and each field; checked once per name.
    void check(const QString& table, const QStringList& fields)
    {
        const TSTable* t = m_schema->FindTable(table);
        if (!t)
            throw Exception(QStringLiteral("The application's dictionary has no table %1").arg(table));
        // insert().second is true only the first time a name is seen, so later calls skip the
        // dictionary lookup.
        for (const QString& field : fields)
            if (m_checked.insert(table + u'.' + field).second && !t->FindFieldDef(field))
                throw Exception(QStringLiteral("The application's dictionary has no field %1 in %2").arg(field, table));
    }

    TZThread& m_session;
    db::Connection* m_connection = nullptr;
    const TRdb* m_schema = nullptr;
    std::map<QString, Prepared> m_statements;
    std::map<QString, QString> m_ids;
    std::set<QString> m_checked;
};

// A row's cells: c(1) to c(20).
class Row {
public:
    explicit Row(const QString& line) : m_cells(line.split(kSeparator)) {}
    // Counts from 1 like the sheet's columns: c(1) is element 0. A cell past the end of a short
    // line is an empty text.
    QString c(int n) const { return m_cells.value(n - 1); }
    double number(int n, double whenNone) const { return StrToFloatApp(c(n), whenNone, AppFormatSettings()); }

private:
    QStringList m_cells;
};

void importAccount(SheetImporter& in, const Row& r)
{
    // An account type not known yet is created from its name; an empty cell 3 leaves the account
    // without a type.
    const QString type = in.FindOrCreate(QStringLiteral("OV_ACCOUNT_TYPE"), QStringLiteral("OV_ACCOUNT_TYPE_D"), r.c(3),
                                         {QStringLiteral("OV_ACCOUNT_TYPE_D")}, {r.c(3)});
    in.Upsert(QStringLiteral("OV_ACCOUNT"), in.FindBy(QStringLiteral("OV_ACCOUNT"), QStringLiteral("CODE"), r.c(1)),
              {"CODE", "TITLE", "OV_ACCOUNT_TYPE"}, {r.c(1), text(r.c(2)), text(type)});
}

void importAssociate(SheetImporter& in, const Row& r)
{
    const QString position = in.Position(r.c(6), true);
    QStringList fields{"UNAME", "NUNAME", "ISADMIN", "ISDEVELOPER"};
    Values values{r.c(1), text(r.c(2)), text(r.c(4)), text(r.c(5))};
    // An empty password is never stored: the user sets one at the first login.
    if (!r.c(3).isEmpty()) {
        // Named only when there is a value, so updating a user from a row without one keeps the
        // stored password. What is written is the result of HashPassword.
        fields << QStringLiteral("UPASSWORD");
        values << HashPassword(r.c(3));
    }
    const QString user =
        in.Upsert(QStringLiteral("OV_USER"), in.FindBy(QStringLiteral("OV_USER"), QStringLiteral("UNAME"), r.c(1)),
                  fields, values);
    in.Resource(QStringLiteral("OV_USER"), user, r.c(1), QStringLiteral("Associate"));
    // Find answers the KUSER column, so an empty text means the link is missing. Links to other
    // positions are left standing.
    if (found(position) && found(user)
        && in.Find(QStringLiteral("OV_ORGAN"),
                   QStringLiteral("SELECT KUSER, OV_POS FROM OV_ORGAN WHERE (OV_POS=:P1) AND (KUSER=:P2)"),
                   {position, user})
               .isEmpty())
        in.Create(QStringLiteral("OV_ORGAN"), {"OV_POS", "KUSER"}, {position, user});
}

void importMailAccount(SheetImporter& in, const Row& r, TZThread& session)
{
    const QString user = in.User(r.c(13));
    const QString position = in.Position(r.c(14), true);
    QStringList fields{"OV_USER", "OV_POS", "DESCR"};
    Values values{text(user), text(position), r.c(1)};
    // The passwords (cells 5 and 11) go to the application's secrets file, never into the
    // table, which any client query may read; the table keeps the secret's name.
    const char* const settings[] = {"POP3_HOST", "POP3_PORT", "POP3_USER", nullptr, "SSL_FLAG",     "SMTP_DESCR",
                                    "SMTP_HOST", "SMTP_PORT", "SMTP_USER", nullptr, "SMTP_SSL_FLAG"};
    // Entry i belongs to cell 2 + i: POP3_HOST is cell 2 and SMTP_SSL_FLAG, at 10, cell 12. The
    // two nullptr entries hold the places of password cells 5 and 11.
    for (int i = 0; i < 11; ++i) {
        if (!settings[i])
            continue;
        fields << QString::fromLatin1(settings[i]);
        values << text(r.c(2 + i));
    }
    // Written first because the passwords are stored under the account's key, which a new account
    // only now gets.
    const QString account =
        in.Upsert(QStringLiteral("OV_MAIL_POP3"),
                  in.FindBy(QStringLiteral("OV_MAIL_POP3"), QStringLiteral("DESCR"), r.c(1)), fields, values);
    if (!found(account))
        throw Exception(QStringLiteral("the mail account %1 has no key").arg(r.c(1)));
    QStringList passwordFields;
    Values references;
    const std::pair<int, MailLogin> passwords[] = {{5, MailLogin::Imap}, {11, MailLogin::Smtp}};
    for (const auto& [cell, login] : passwords) {
        if (r.c(cell).isEmpty())
            continue;  // an empty cell keeps the password stored before
        passwordFields << (login == MailLogin::Imap ? QStringLiteral("POP3_PASS") : QStringLiteral("SMTP_PASS"));
        references << StoreMailAccountPassword(session, account, login, r.c(cell));
    }
    // A second update of the same row, adding only the references StoreMailAccountPassword
    // answered.
    if (!passwordFields.isEmpty())
        in.Upsert(QStringLiteral("OV_MAIL_POP3"), account, passwordFields, references);
}

void importContact(SheetImporter& in, const Row& r)
{
    const QString business = in.FindOrCreate(QStringLiteral("OV_BUSINESS"), QStringLiteral("TITLE"), r.c(10),
                                             {QStringLiteral("TITLE")}, {r.c(10)});
    const QString mail = in.FindOrCreate(QStringLiteral("OV_MAILADDRESS"), QStringLiteral("MADDRESS"), r.c(9),
                                         {QStringLiteral("MADDRESS")}, {r.c(9)});
    const QString user = in.User(r.c(2));
    const QString position = in.Position(r.c(3), true);
    const QString contact = in.Upsert(QStringLiteral("OV_CONTACT"),
                                      in.FindBy(QStringLiteral("OV_CONTACT"), QStringLiteral("DISP_NAME"), r.c(1)),
                                      {"DISP_NAME", "FIRSTNAME", "LASTNAME", "MIDDLENAME", "SALUTATION", "SUFFIX",
                                       "RESP_ROLE", "RESP_USER", "OV_LANGUAGE"},
                                      {r.c(1), text(r.c(4)), text(r.c(5)), text(r.c(6)), text(r.c(7)), text(r.c(8)),
                                       text(position), text(user), QStringLiteral("2")});
    // The link below needs both keys; an empty cell 10 or 9 gives an empty id and ends up here.
    if (!found(business) || !found(mail))
        throw Exception(QStringLiteral("the contact %1 needs a business and a mail address").arg(r.c(1)));
    // The link is identified by all three ids, so the same contact with another address gets a
    // further link, and a repeated one only has its position and flag renewed.
    const QString link = in.Find(QStringLiteral("OV_CONTACT_MAILADDR"),
                                 QStringLiteral("SELECT OV_CONTACT_MAILADDR FROM OV_CONTACT_MAILADDR WHERE "
                                                "(OV_CONTACT=:P1) AND (OV_BUSINESS=:P2) AND (OV_MAILADDRESS=:P3)"),
                                 {contact, business, mail});
    in.Upsert(QStringLiteral("OV_CONTACT_MAILADDR"), link,
              {"OV_CONTACT", "OV_BUSINESS", "OV_MAILADDRESS", "CPOSITION", "ACTIVE_FLAG"},
              {contact, business, mail, text(r.c(11)), QStringLiteral("1")});
}

void importBusiness(SheetImporter& in, const Row& r)
{
    const QString user = in.User(r.c(8));
    const QString position = in.Position(r.c(9), false);
    // A business that a Contacts row made from its title alone is found here by that title and
    // completed.
    in.Upsert(QStringLiteral("OV_BUSINESS"), in.FindBy(QStringLiteral("OV_BUSINESS"), QStringLiteral("TITLE"), r.c(1)),
              {"TITLE", "STREET_NO", "CITY", "COUNTRY", "POBOX", "OFFICE_TEL", "OFFICE_FAX", "RESP_ROLE", "RESP_USER"},
              {r.c(1), text(r.c(2)), text(r.c(3)), text(r.c(4)), text(r.c(5)), text(r.c(6)), text(r.c(7)),
               text(position), text(user)});
}

// One product row's quantity with its ids already resolved, kept until the whole sheet is read.
struct OpeningQuantity {
    double quantity = 0;
    QString unit, warehouse, product;
};

void importProduct(SheetImporter& in, const Row& r, std::vector<OpeningQuantity>& opening)
{
    const QString user = in.User(r.c(3));
    const QString position = in.Position(r.c(4), false);
    const QString unit = in.Unit(r.c(5), true);
    const QString product =
        in.Upsert(QStringLiteral("OV_GOOD"), in.FindBy(QStringLiteral("OV_GOOD"), QStringLiteral("CODE"), r.c(1)),
                  {"CODE", "TITLE", "RESP_ROLE", "RESP_USER", "GTYPE"},
                  {r.c(1), text(r.c(2)), text(position), text(user), QStringLiteral("Good")});
    in.Resource(QStringLiteral("OV_GOOD"), product, r.c(2), QStringLiteral("Good"));
    // The OV_GOOD_UNITMEAS row needs a unit, so an empty cell 5 fails the row.
    if (!found(unit))
        throw Exception(QStringLiteral("the product %1 has no unit").arg(r.c(1)));
    const QString link = in.Find(
        QStringLiteral("OV_GOOD_UNITMEAS"),
        QStringLiteral("SELECT OV_GOOD_UNITMEAS FROM OV_GOOD_UNITMEAS WHERE (OV_UNITMEAS=:P1) AND (OV_GOOD=:P2)"),
        {unit, product});
    in.Upsert(QStringLiteral("OV_GOOD_UNITMEAS"), link, {"OV_GOOD", "OV_UNITMEAS", "RELAT", "IS_MAIN"},
              {product, unit, r.number(6, 1), text(r.c(7))});
    const QString quantityUnit = in.Unit(r.c(9), true);
    const QString warehouse = in.FindOrCreate(QStringLiteral("OV_WAREHOUSE"), QStringLiteral("CODE"), r.c(10),
                                              {QStringLiteral("CODE"), QStringLiteral("DESCR")}, {r.c(10), r.c(10)});
    // Every product row that gets this far adds a line, an empty quantity as 0; nothing is stored
    // until writeOpeningQuantities.
    opening.push_back({r.number(8, 0), quantityUnit, warehouse, product});
}

// The opening quantities as the lines of the one "PRBEGQTY" event, replaced whole.
void writeOpeningQuantities(SheetImporter& in, const std::vector<OpeningQuantity>& opening, const QDate& date)
{
    QString event = in.FindBy(QStringLiteral("OV_EVENT"), QStringLiteral("CODE"), QStringLiteral("PRBEGQTY"));
    // The date is used only when the event is created; an existing one keeps its own.
    if (!found(event)) {
        const QString type =
            in.FindBy(QStringLiteral("OV_T_EVENT"), QStringLiteral("CODE"), QStringLiteral("OV_INTMOVE"));
        event = in.Create(QStringLiteral("OV_EVENT"), {"OV_T_EVENT", "CODE", "NUMBER", "REASON1", "DATE"},
                          {text(type), QStringLiteral("PRBEGQTY"), QStringLiteral("1"),
                           QStringLiteral("Begininig Quantities"), QVariant(date)});
    }
    // The old lines go first, or a second import would add to the quantities. Products missing
    // from the sheet therefore lose theirs.
    in.Run(QStringLiteral("OV_KE_GOOD"), QStringLiteral("DELETE FROM OV_KE_GOOD WHERE (OV_EVENT=:P1)"), {event});
    in.Run(QStringLiteral("OV_K_GOOD"), QStringLiteral("DELETE FROM OV_K_GOOD WHERE (OV_EVENT=:P1)"), {event});
    for (const OpeningQuantity& q : opening) {
        in.Create(QStringLiteral("OV_K_GOOD"), {"OV_EVENT", "WAREHOUSE", "DEBIT_Q", "QUANT", "OV_GOOD"},
                  {event, text(q.warehouse), q.quantity, q.quantity, q.product});
        in.Create(QStringLiteral("OV_KE_GOOD"), {"OV_EVENT", "WAREHOUSE", "QUANT", "OV_GOOD", "OV_UNITMEAS"},
                  {event, text(q.warehouse), q.quantity, q.product, text(q.unit)});
    }
}

void importBillOfMaterials(SheetImporter& in, const Row& r)
{
    // Product and component must already be in OV_GOOD; a bill of materials never creates them.
    const QString product = in.FindBy(QStringLiteral("OV_GOOD"), QStringLiteral("CODE"), r.c(1));
    if (!found(product))
        throw Exception(QStringLiteral("the product %1 is not known").arg(r.c(1)));
    const QString unit = in.Unit(r.c(3), true);
    const QString componentUnit = in.Unit(r.c(14), false);
    const QString position = in.Position(r.c(4), false);
    QString setup;
    // Cell 7 is the time and cell 6 the count; without a title in cell 5 the form gets no setup.
    if (!r.c(5).isEmpty())
        setup = in.Upsert(QStringLiteral("OV_EQUIPMENT_SETUP"),
                          in.FindBy(QStringLiteral("OV_EQUIPMENT_SETUP"), QStringLiteral("TITLE"), r.c(5)),
                          {"TITLE", "TIME_MIN", "PER_COUNT"}, {r.c(5), r.number(7, 0), r.number(6, 0)});
    // One row stands for one component: rows sharing cell 2 find the same form again, rewrite its
    // values and each add or renew their own component.
    const QString form = in.Upsert(
        QStringLiteral("OV_PROD_FORM"), in.FindBy(QStringLiteral("OV_PROD_FORM"), QStringLiteral("DESCR"), r.c(2)),
        {"DESCR", "OV_GOOD", "OV_EQUIPMENT_SETUP", "OV_POS", "OV_UNITMEAS", "PQUANT", "PER_COUNT", "RATE_HR", "COMM"},
        {r.c(2), product, text(setup), text(position), text(unit), r.number(8, 0), r.number(10, 0), r.number(9, 0),
         text(r.c(11))});
    const QString component = in.FindBy(QStringLiteral("OV_GOOD"), QStringLiteral("CODE"), r.c(12));
    if (!found(component))
        throw Exception(QStringLiteral("the component %1 is not known").arg(r.c(12)));
    const QString link = in.Find(
        QStringLiteral("OV_PROD_FORM_GOOD"),
        QStringLiteral("SELECT OV_PROD_FORM_GOOD FROM OV_PROD_FORM_GOOD WHERE (OV_GOOD=:P1) AND (OV_PROD_FORM=:P2)"),
        {component, form});
    in.Upsert(QStringLiteral("OV_PROD_FORM_GOOD"), link, {"OV_PROD_FORM", "OV_GOOD", "OV_UNITMEAS", "SPC", "COMM"},
              {form, component, text(componentUnit), r.number(13, 1), text(r.c(15))});
}

}  // namespace

bool IsMasterDataSheet(const QString& sheetName)
{
    return mappedSheets().contains(sheetName);
}

QStringList MasterDataFileLines(const office::Sheet& sheet)
{
    QStringList lines;
    // Row 1 is the header. The first row with an empty first cell is still written and marks the
    // end, which is what the reader stops at.
    for (int row = 1; row <= kMaxMasterDataRows; ++row) {
        QString line;
        for (int column = 1; column <= kMasterDataColumns; ++column)
            line += WorkbookCellText(sheet, row, column) + kSeparator;
        lines << line;
        if (WorkbookCellText(sheet, row, 1).isEmpty())
            break;
    }
    return lines;
}

int ImportMasterDataLines(const QStringList& lines, const QString& sheetName, TZThread& session)
{
    if (!IsMasterDataSheet(sheetName))
        return 0;
    SheetImporter in(session);
    std::vector<OpeningQuantity> opening;
    QDate openingDate;
    int rows = 0;
    // Starts after the header. lines[i] is sheet row i + 1, which is the number the error names: i
    // = 1 reports row 2.
    for (int i = 1; i < lines.size() && i <= kMaxMasterDataRows; ++i) {
        const Row r(lines[i]);
        if (r.c(1).isEmpty())
            break;
        try {
            if (sheetName == u"Accounts")
                importAccount(in, r);
            else if (sheetName == u"Associates")
                importAssociate(in, r);
            else if (sheetName == u"MAccounts")
                importMailAccount(in, r, session);
            else if (sheetName == u"Contacts")
                importContact(in, r);
            else if (sheetName == u"Businesses")
                importBusiness(in, r);
            else if (sheetName == u"Products") {
                importProduct(in, r, opening);
                // The opening quantities carry the first date a product row gives.
                double day = 0;
                if (!openingDate.isValid() && TryStrToDate(r.c(11).trimmed(), day, AppFormatSettings()))
                    openingDate = daynum::toDate(day);
            } else
                importBillOfMaterials(in, r);
        } catch (const std::exception& error) {
            // Wrapping the error tells where in the sheet it happened. Throwing ends the import,
            // so later rows are not tried and a failed Products sheet never reaches its opening
            // quantities.
            throw Exception(
                QStringLiteral("Sheet %1, row %2: %3").arg(sheetName).arg(i + 1).arg(ExceptionMessage(error)));
        }
        ++rows;
    }
    // Runs after the loop because the lines are replaced as a whole and the date may come from any
    // row. A sheet without product rows still clears the old lines.
    if (sheetName == u"Products")
        writeOpeningQuantities(in, opening, openingDate.isValid() ? openingDate : QDate::currentDate());
    return rows;
}

int ImportMasterDataFile(const QString& path, const QString& sheetName, TZThread& session)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("The import file %1 cannot be read").arg(QFileInfo(path).fileName()));
    if (file.size() > kMaxImportFileBytes)
        throw Exception(
            QStringLiteral("The import file %1 is larger than an import takes").arg(QFileInfo(path).fileName()));
    // Read as far as the sheet goes, its header and rows up to the one that ends them: what
    // follows is never imported, so it is never read either.
    QStringList lines;
    // Stops at the header plus kMaxMasterDataRows rows, the same limit ImportMasterDataLines
    // applies.
    while (lines.size() <= kMaxMasterDataRows && !file.atEnd()) {
        QString line = QString::fromUtf8(file.readLine());
        // The writer ends lines with \r\n; taking off the two characters separately also accepts a
        // plain \n.
        if (line.endsWith(u'\n'))
            line.chop(1);
        if (line.endsWith(u'\r'))
            line.chop(1);
        lines << line;
        // The header is exempt, as an empty first cell there does not end the import.
        if (lines.size() > 1 && Row(line).c(1).isEmpty())
            break;
    }
    return ImportMasterDataLines(lines, sheetName, session);
}

void UploadMasterDataSheet(TZThread& session, const QString& workbookPath, const QString& sheetName)
{
    office::Workbook book;
    try {
        book = office::ReadXlsx(workbookPath);
    } catch (const office::EOfficeError& error) {
        throw Exception(error.message());
    }
    const office::Sheet* sheet = nullptr;
    // The name must match exactly. With no match SheetAt(1) is used instead but still sent under
    // the requested name, so that name decides which import is asked for.
    for (const office::Sheet& s : book.sheets)
        if (s.name == sheetName)
            sheet = &s;
    if (!sheet)
        sheet = book.SheetAt(1);
    if (!sheet)
        throw Exception(QStringLiteral("The workbook has no sheet"));
    const QString folder = ResolvePath(MyEditsFolderOf(session));
    QDir().mkpath(folder);
    const QString name = QStringLiteral("importdata%1.txt").arg(QDateTime::currentMSecsSinceEpoch());
    const QString path = QDir(folder).filePath(name);
    // Writes to a temporary file and takes the final name only at commit(), which also fails when
    // a write before it did.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        throw Exception(QStringLiteral("The import file %1 cannot be written").arg(path));
    out.write(MasterDataFileLines(*sheet).join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
    if (!out.commit())
        throw Exception(QStringLiteral("The import file %1 cannot be written").arg(path));
    // The copy is gone once sent, whatever the server made of it: the workbook stays.
    struct RemoveFile {
        // Declared after a successful commit and destroyed when the function ends, by return or
        // exception, so SendFileToServer must be done with the file by the time it returns.
        QString path;
        ~RemoveFile() { QFile::remove(path); }
    } removeAfter{path};
    SendFileToServer(session, QStringLiteral("Import_") + sheetName, path, name);
}

}  // namespace zentra
