/*
 * Supplies the table and column names of the goods side for schema G and schema A, so that posting
 * code can be written once against roles. schemaG and schemaA fill the same GoodsNames fields with
 * their own names, and fillRules expands the shared rule table into the stock-leg and account
 * rules. GoodsNamesOf builds both sets on first use and then hands out references to them.
 */
#include "erp/goods_schema.h"

namespace zentra::erp {

namespace {

using Kind = GoodsRuleColumn::Kind;
using Gate = GoodsRuleColumn::Gate;

// The rules in the order they are evaluated, with the goods-ledger column of each schema.
struct RuleRow {
    // Rule names are the same in both schemas; only the ledger column differs, `g` or `a`.
    const char* rule;
    const char* g;
    const char* a;
    Kind kind;
    Gate gate;
    // An index into kRules counted from 0, so moving rows means adjusting it. XA, at index 10,
    // names 4, which is the XP quantity rule; PA names 5, the PP one. Each fallback stands before
    // the rows that use it, so its result is already known when they are evaluated.
    int fallback;
};

// clang-format off
constexpr RuleRow kRules[] = {
    {"X", "X", "DEBIT", Kind::Value, Gate::Values, -1},
    {"P", "P", "GREDIT", Kind::Value, Gate::Values, -1},
    {"X_A", "XP", "DEBIT_P", Kind::Value, Gate::Always, -1},
    {"P_A", "PP", "GREDIT_P", Kind::Value, Gate::Always, -1},
    {"XP", "X_POS", "DEBIT_Q", Kind::Quantity, Gate::Goods, -1},
    {"PP", "P_POS", "GREDIT_Q", Kind::Quantity, Gate::Goods, -1},
    {"XP_A", "XP_POS", "DEBIT_P_Q", Kind::Quantity, Gate::Goods, -1},
    {"PP_A", "PP_POS", "GREDIT_P_Q", Kind::Quantity, Gate::Goods, -1},
    {"XP", "X_POS2", "DEBIT_Q2", Kind::SecondQuantity, Gate::Goods, -1},
    {"PP", "P_POS2", "GREDIT_Q2", Kind::SecondQuantity, Gate::Goods, -1},
    {"XA", "XA", "DEBIT_A", Kind::Value, Gate::Goods, 4},
    {"PA", "PA", "GREDIT_A", Kind::Value, Gate::Goods, 5},
    {"XA_POS", "XA_POS", "DEBIT_A_Q", Kind::Quantity, Gate::Goods, 4},
    {"PA_POS", "PA_POS", "GREDIT_A_Q", Kind::Quantity, Gate::Goods, 5},
};
// clang-format on

void fillRules(GoodsNames& n, Schema schema)
{
    // The loop is bounded by the fourteen entries of GoodsNames::rules, not by kRules. The two
    // must change size together: a shorter kRules would be read past its end, and the extra rows
    // of a longer one would be ignored.
    for (size_t i = 0; i < n.rules.size(); ++i) {
        const RuleRow& row = kRules[i];
        const QString rule = QLatin1String(row.rule);
        // Row 4 becomes the columns KE1_XP and KE2_XP, filling X_POS in G or DEBIT_Q in A. Row 8
        // reads the same two columns again, but as a second quantity for X_POS2 or DEBIT_Q2.
        n.rules[i] = {rule,
                      {QStringLiteral("KE1_") + rule, QStringLiteral("KE2_") + rule},
                      QLatin1String(schema == Schema::G ? row.g : row.a),
                      row.kind,
                      row.gate,
                      row.fallback};
    }
    // These names do not depend on the schema. Leg 2 lands at index 1 as KEL2_X, KEL2_P, KEF2_X,
    // KEF2_P, and readers rely on that order.
    for (int leg = 1; leg <= 2; ++leg) {
        const QString number = QString::number(leg);
        n.accountRuleColumns[size_t(leg - 1)] = {QStringLiteral("KEL") + number + QStringLiteral("_X"),
                                                 QStringLiteral("KEL") + number + QStringLiteral("_P"),
                                                 QStringLiteral("KEF") + number + QStringLiteral("_X"),
                                                 QStringLiteral("KEF") + number + QStringLiteral("_P")};
    }
}

// A field left unset here or in schemaA would stay an empty string and go unnoticed into the SQL
// text built from it, so a new role needs a name in both functions.
GoodsNames schemaG()
{
    GoodsNames n;
    n.line = QStringLiteral("KE_EID");
    n.goods = QStringLiteral("EIDH0");
    n.ledger = QStringLiteral("K_EIDH");
    n.category = QStringLiteral("T_EID");
    n.kind = QStringLiteral("TK_EID");
    n.categoryAccounts = QStringLiteral("K_T_EID");
    n.unit = QStringLiteral("MONMET");
    n.goodsCodes = QStringLiteral("EIDH0_CODE");
    n.warehouse = QStringLiteral("APOTH");
    // In G the unit table and the column referring to it have different names, MONMET and MM; in A
    // both are OV_UNITMEAS. Code must therefore pick the role it means, even where A would hide a
    // mix-up.
    n.unitColumn = QStringLiteral("MM");
    n.coefficient = QStringLiteral("SYNTEL");
    n.quantity = QStringLiteral("POSOT");
    n.quantity2 = QStringLiteral("POSOT2");
    n.value = QStringLiteral("AXIA");
    n.vat = QStringLiteral("FPA");
    n.postedValue = QStringLiteral("AXIA1");
    n.postedVat = QStringLiteral("FPA1");
    n.kind1 = QStringLiteral("TK_EID1");
    n.kind2 = QStringLiteral("TK_EID2");
    n.goodsCode = QStringLiteral("KODIKOS");
    n.goodsText = QStringLiteral("PERIGR");
    // G has one column for both text and title, where A separates DESCR from TITLE.
    n.goodsTitle = QStringLiteral("PERIGR");
    n.mainUnit = QStringLiteral("KYRIA_MM");
    n.accountsCategory = QStringLiteral("T_EID");
    // Spelled T_K_EID, unlike the kinds table TK_EID, so it cannot be derived from `kind`.
    n.accountsKind = QStringLiteral("T_K_EID");
    n.deliveryDate = QStringLiteral("DATE_PARAD");
    n.valueSwitch = QStringLiteral("DIAK_AXION");
    n.quantitySwitch = QStringLiteral("DIAK_AGATH");
    n.accountDebit = QStringLiteral("XL");
    n.accountCredit = QStringLiteral("PL");
    fillRules(n, Schema::G);
    return n;
}

GoodsNames schemaA()
{
    GoodsNames n;
    n.line = QStringLiteral("OV_KE_GOOD");
    n.goods = QStringLiteral("OV_GOOD");
    n.ledger = QStringLiteral("OV_K_GOOD");
    n.category = QStringLiteral("OV_T_GOOD");
    n.kind = QStringLiteral("OV_TK_GOOD");
    n.categoryAccounts = QStringLiteral("OV_K_T_GOOD");
    n.unit = QStringLiteral("OV_UNITMEAS");
    n.goodsCodes = QStringLiteral("OV_GOOD_CODE");
    n.warehouse = QStringLiteral("WAREHOUSE");
    n.unitColumn = QStringLiteral("OV_UNITMEAS");
    n.coefficient = QStringLiteral("COEF");
    n.quantity = QStringLiteral("QUANT");
    n.quantity2 = QStringLiteral("QUANT2");
    n.value = QStringLiteral("AMOUNT");
    n.vat = QStringLiteral("VAT");
    n.postedValue = QStringLiteral("AMOUNT1");
    n.postedVat = QStringLiteral("VAT1");
    n.kind1 = QStringLiteral("TK_GOOD1");
    n.kind2 = QStringLiteral("TK_GOOD2");
    n.goodsCode = QStringLiteral("CODE");
    n.goodsText = QStringLiteral("DESCR");
    n.goodsTitle = QStringLiteral("TITLE");
    n.mainUnit = QStringLiteral("REMAIN");
    n.accountsCategory = QStringLiteral("OV_T_GOOD");
    // Named as the kinds table, as A names its references: the table's own name is its key.
    n.accountsKind = QStringLiteral("OV_TK_GOOD");
    n.deliveryDate = QStringLiteral("DATE_DELIVERY");
    n.valueSwitch = QStringLiteral("MOVE_VALUES_FLAG");
    n.quantitySwitch = QStringLiteral("MOVE_GOODS_FLAG");
    n.accountDebit = QStringLiteral("DEBIT_L");
    n.accountCredit = QStringLiteral("GREDIT_L");
    fillRules(n, Schema::A);
    return n;
}

}  // namespace

const GoodsNames& GoodsNamesOf(Schema schema)
{
    // Function-local statics are initialised once, even when threads arrive together, and live
    // until the program ends, so callers may keep the reference. Both sets are built on the first
    // call, whichever schema it asks for.
    static const GoodsNames g = schemaG();
    static const GoodsNames a = schemaA();
    return schema == Schema::G ? g : a;
}

}  // namespace zentra::erp
