/*
 * Supplies the texts with which posting refuses a write, and the function that raises them.
 * Numbered texts come from a table and the others are built by small functions; both choose the
 * wording by schema. These functions only return text: the caller completes it where needed and
 * passes it to RefusePosting, which records it in the session and throws.
 */
#include "erp/posting_messages.h"

#include "core/context/zthread.h"
#include "platform/base/exception.h"

namespace zentra::erp {

namespace {

// One numbered text in both schemas. The g text must be present, since it is also what schema A
// falls back on when a is nullptr.
struct Numbered {
    int number;
    const char* g;
    const char* a;  // none: the same text as in schema G
};

// clang-format off
constexpr Numbered kMessages[] = {
    {1011, "(1011) Δέν υπάρχει Αξιόγραφο !", nullptr},
    {1012, "(1012) Δεν υπάρχει Τύπος Γεγονότος !", nullptr},
    {1013, "(1013) Δεν υπάρχει Τύπος Γεγονότος !", "(1013) There is no Event Type !"},
    {1014, "(1014) Δεν βρέθηκε το Γεγονός !", nullptr},
    {1015, "(1015) Δεν υπάρχει Τύπος Γεγονότος !", nullptr},
    {1016, "(1016) Ο Λογαριασμός δεν βρέθηκε !", nullptr},
    {1017, "(1017) Ο Λογαριασμός δεν βρέθηκε !", nullptr},
    {1018, "(1018) Το Γεγονός δεν βρέθηκε !", nullptr},
    {1019, "(1019) Η Εταιρία δεν βρέθηκε !", nullptr},
    {1020, "(1020) Το Γεγονός δεν βρέθηκε !", nullptr},
    {1021, " Τιμολόγηση Κλήσεων (1021)", nullptr},
    {1022, "(1022)", nullptr},
    {1023, "(1023)", nullptr},
    {1024, "Δεν Βρέθηκε το Γεγονός (1024)", nullptr},
    {1025, "Δεν Βρέθηκε ο Τύπος Γεγονότος (1025)", nullptr},
    {1026, "Δεν Βρέθηκε ο Λογαριασμός (1026)", nullptr},
    {1030, "Δεν Βρέθηκε το Γεγονός (1030)", nullptr},
    {1040, "Δεν Βρέθηκε το Αξιόγραφο (1040)", nullptr},
    {1041, "Δεν Βρέθηκε το Γεγονός (1041)", nullptr},
    {1042, "Δεν Βρέθηκε ο Τύπος Γεγονότος (1042)", nullptr},
    {1043, "Δεν Βρέθηκε ο Τρόπος Πληρωμής (1043)", nullptr},
    {1070, "Δεν Βρέθηκε το Γεγονός (1070)", nullptr},
    {1090, "Δεν Βρέθηκε ο Λογαριασμός (1090)", nullptr},
    {1201, "(1201) Δέν υπάρχει Αγαθό (%1) !", nullptr},
    {1202, "(1202) Δέν ορίστηκε μονάδα μέτρησης στό (%1) !", nullptr},
    {1203, "(1203) Η μονάδα μέτρησης που ορίστηκε στό (%1) δέν είναι από τις καθορισμένες !", nullptr},
    // Schema G raises an unnumbered text for the same fault.
    {1234, "Δεν βρέθηκε το Αγαθό : TransferKE_EIDToGenLog", "Product not Fount : (1234) "},
};
// clang-format on

}  // namespace

QString PostingMessage(int number, Schema schema)
{
    // In schema A, 1013 gives its English text, while 1014 has none and gives the Greek one. The
    // literals are read as UTF-8, which the Greek needs. A "%1" is returned as it stands, for the
    // caller to fill in.
    for (const Numbered& m : kMessages)
        if (m.number == number)
            return QString::fromUtf8(schema == Schema::A && m.a ? m.a : m.g);
    // An unknown number gives an empty text and raises nothing.
    return {};
}

QString UnbalancedEntryMessage(Schema schema)
{
    return schema == Schema::A ? QStringLiteral("Account Record is not balanced !")
                               : QStringLiteral("Το Λογιστικό Αρθρο δεν είναι ισοζυγισμένο !");
}

// fromSide selects between the two Greek texts of schema G; schema A has a single text and ignores
// it.
QString MissingPartnerAccountMessage(Schema schema, const QString& partnerName, bool fromSide)
{
    if (schema == Schema::A)
        return QStringLiteral("Business Partner ") + partnerName + QStringLiteral(" misses Connected Account !!");
    // The two sides' texts differ in a blank and an exclamation mark; both are kept.
    return fromSide
               ? QStringLiteral("Ο Συναλλασόμενος") + partnerName + QStringLiteral(" δέν έχει Λογ. Συμπεριφορά !!")
               : QStringLiteral("Ο Συναλλασόμενος ") + partnerName + QStringLiteral(" δέν έχει Λογ. Συμπεριφορά !");
}

QString UnknownDocumentCurrencyMessage()
{
    return QStringLiteral("Aκαθόριστο νόμισμα στο Παραστατικό !");  // its first letter is the Latin A
}

QString ZeroAmountsEventMessage(Schema schema)
{
    return schema == Schema::A
               ? QStringLiteral("Every amount of the event is zero: nothing to post !")
               : QStringLiteral("Όλα τα ποσά του Γεγονότος είναι μηδενικά: δεν υπάρχει τίποτα να καταχωρηθεί !");
}

QString MissingAccountingCategoryMessage(Schema schema, const QString& goodsCode)
{
    // The goods code is joined in directly and not through a "%1", so a percent sign in the code
    // is left as it is.
    if (schema == Schema::A)
        return QStringLiteral("Product ") + goodsCode + QStringLiteral(" misses Accounting Category !");
    return QStringLiteral("To ") + goodsCode + QStringLiteral(" δεν έχει λογιστική κατηγορία !");
}

// Not raise_exception: that one also closes the application's schema tables, which on a
// server would pull them from under the other sessions' saves.
void RefusePosting(const QString& message, TZThread& session)
{
    // The message is stored before the throw because nothing after the throw runs; whoever catches
    // the exception can then read the same text from the session.
    session.LastError = message;
    throw Exception(message);
}

}  // namespace zentra::erp
