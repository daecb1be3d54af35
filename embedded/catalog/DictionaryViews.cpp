// The Oracle dictionary views (USER_*, ALL_*, DUAL, V$SESSION…) as queries over the catalogue
// and the session registry's copy.
#include "DictionaryViews.h"

#include "embedded/storage/SqliteDatabase.h"

#include <algorithm>
#include <map>
#include <set>
#include <string_view>

namespace dbupdate::embedded {

namespace {

struct Column {
    const char* name;
    const char* expression;
    bool numeric = false;
};

struct ViewFamily {
    const char* suffix;              // TABLES: ALL_TABLES and USER_TABLES
    const char* ownerColumn;         // USER_ keeps the rows where this column is the session's user
    std::set<std::string> userDrops; // columns USER_ leaves out
    std::vector<Column> columns;
    const char* from;
    bool withUserView = true;
    const char* where = nullptr; // the rows of the catalogue that are the view's
};

// A view's column carries its own; a table's is NOT NULL by an enabled key or check.
const std::string nullableExpression =
    "CASE WHEN c.nullable IS NOT NULL THEN c.nullable WHEN EXISTS (SELECT 1 FROM ora_cons_columns "
    "cc JOIN ora_constraints k ON "
    "k.owner = cc.owner AND k.constraint_name = cc.constraint_name WHERE cc.owner = c.owner AND "
    "cc.table_name = c.table_name AND cc.column_name = c.column_name AND (k.constraint_type = "
    "'P' OR k.search_condition = '\"' || c.column_name || '\" IS NOT NULL') AND k.status = "
    "'ENABLED') THEN 'N' ELSE 'Y' "
    "END";

std::vector<ViewFamily> families() {
    return {
        {"TABLES",
         "OWNER",
         {"OWNER"},
         {{"OWNER", "t.owner"},
          {"TABLE_NAME", "t.table_name"},
          {"TABLESPACE_NAME", "t.tablespace_name"},
          {"CLUSTER_NAME", "NULL"},
          {"IOT_NAME", "NULL"},
          {"STATUS", "'VALID'"},
          {"PCT_FREE", "10", true},
          {"PCT_USED", "NULL", true},
          {"INI_TRANS", "1", true},
          {"MAX_TRANS", "255", true},
          {"INITIAL_EXTENT", "t.initial_extent", true},
          {"NEXT_EXTENT", "1048576", true},
          {"MIN_EXTENTS", "1", true},
          {"MAX_EXTENTS", "t.max_extents", true},
          {"PCT_INCREASE", "NULL", true},
          {"FREELISTS", "NULL", true},
          {"FREELIST_GROUPS", "NULL", true},
          {"LOGGING", "t.logging"},
          {"BACKED_UP", "'N'"},
          {"NUM_ROWS", "ora_table_rows(t.physical_name)", true},
          {"BLOCKS", "NULL", true},
          {"EMPTY_BLOCKS", "NULL", true},
          {"AVG_SPACE", "NULL", true},
          {"CHAIN_CNT", "NULL", true},
          {"AVG_ROW_LEN", "NULL", true},
          {"DEGREE", "'1'"},
          {"INSTANCES", "'1'"},
          {"CACHE", "'N'"},
          {"TABLE_LOCK", "'ENABLED'"},
          {"SAMPLE_SIZE", "NULL", true},
          {"LAST_ANALYZED", "NULL"},
          {"PARTITIONED", "'NO'"},
          {"IOT_TYPE", "NULL"},
          {"TEMPORARY", "'N'"},
          {"SECONDARY", "'N'"},
          {"NESTED", "'NO'"},
          {"BUFFER_POOL", "'DEFAULT'"},
          {"ROW_MOVEMENT", "'DISABLED'"},
          {"GLOBAL_STATS", "'NO'"},
          {"USER_STATS", "'NO'"},
          {"DURATION", "NULL"},
          {"SKIP_CORRUPT", "'DISABLED'"},
          {"MONITORING", "'YES'"},
          {"CLUSTER_OWNER", "NULL"},
          {"DEPENDENCIES", "'DISABLED'"},
          {"COMPRESSION", "'DISABLED'"},
          {"DROPPED", "'NO'"},
          {"READ_ONLY", "'NO'"},
          {"SEGMENT_CREATED", "t.segment_created"}},
         "ora_tables t"},
        {"TAB_COLUMNS",
         "OWNER",
         {"OWNER"},
         {{"OWNER", "c.owner"},
          {"TABLE_NAME", "c.table_name"},
          {"COLUMN_NAME", "c.column_name"},
          {"DATA_TYPE", "c.data_type"},
          {"DATA_TYPE_MOD", "NULL"},
          {"DATA_TYPE_OWNER", "NULL"},
          {"DATA_LENGTH", "c.data_length", true},
          {"DATA_PRECISION", "c.data_precision", true},
          {"DATA_SCALE", "c.data_scale", true},
          {"NULLABLE", nullptr},
          {"COLUMN_ID", "c.column_id", true},
          {"DEFAULT_LENGTH", "length(c.data_default)", true},
          {"DATA_DEFAULT", "c.data_default"},
          {"NUM_DISTINCT", "NULL", true},
          {"LOW_VALUE", "NULL"},
          {"HIGH_VALUE", "NULL"},
          {"DENSITY", "NULL", true},
          {"NUM_NULLS", "NULL", true},
          {"NUM_BUCKETS", "NULL", true},
          {"LAST_ANALYZED", "NULL"},
          {"SAMPLE_SIZE", "NULL", true},
          {"CHARACTER_SET_NAME",
           "CASE c.data_type WHEN 'NVARCHAR2' THEN 'NCHAR_CS' WHEN 'NCHAR' THEN 'NCHAR_CS' "
           "WHEN 'VARCHAR2' THEN 'CHAR_CS' WHEN 'CHAR' THEN 'CHAR_CS' WHEN 'LONG' THEN 'CHAR_CS' "
           "END"},
          {"CHAR_COL_DECL_LENGTH", "CASE WHEN c.char_used IS NOT NULL THEN c.data_length END",
           true},
          {"GLOBAL_STATS", "'NO'"},
          {"USER_STATS", "'NO'"},
          {"AVG_COL_LEN", "NULL", true},
          {"CHAR_LENGTH", "c.char_length", true},
          {"CHAR_USED", "c.char_used"},
          {"V80_FMT_IMAGE", "'NO'"},
          {"DATA_UPGRADED", "'YES'"},
          {"HISTOGRAM", "'NONE'"}},
         // Views list their columns too, with the types their queries give them, once their
         // queries have compiled.
         "(SELECT owner, table_name, column_name, column_id, data_type, data_length, "
         "data_precision, data_scale, char_length, char_used, data_default, NULL AS nullable "
         "FROM ora_columns UNION ALL SELECT owner, view_name, column_name, column_id, "
         "data_type, data_length, data_precision, data_scale, char_length, char_used, NULL, "
         "nullable FROM ora_view_columns WHERE nullable IS NOT NULL) c"},
        {"CONSTRAINTS",
         "OWNER",
         {},
         {{"OWNER", "k.owner"},
          {"CONSTRAINT_NAME", "k.constraint_name"},
          {"CONSTRAINT_TYPE", "k.constraint_type"},
          {"TABLE_NAME", "k.table_name"},
          {"SEARCH_CONDITION", "k.search_condition"},
          {"R_OWNER", "k.r_owner"},
          {"R_CONSTRAINT_NAME", "k.r_constraint_name"},
          {"DELETE_RULE",
           "CASE k.constraint_type WHEN 'R' THEN coalesce(k.delete_rule, 'NO ACTION') END"},
          {"STATUS", "k.status"},
          {"DEFERRABLE", "'NOT DEFERRABLE'"},
          {"DEFERRED", "'IMMEDIATE'"},
          {"VALIDATED", "k.validated"},
          {"GENERATED", "k.generated"},
          {"BAD", "NULL"},
          {"RELY", "NULL"},
          {"LAST_CHANGE", "k.last_change"},
          {"INDEX_OWNER", "CASE WHEN k.index_name IS NOT NULL THEN k.owner END"},
          {"INDEX_NAME", "k.index_name"},
          {"INVALID", "NULL"},
          {"VIEW_RELATED", "NULL"}},
         "ora_constraints k"},
        {"CONS_COLUMNS",
         "OWNER",
         {},
         {{"OWNER", "cc.owner"},
          {"CONSTRAINT_NAME", "cc.constraint_name"},
          {"TABLE_NAME", "cc.table_name"},
          {"COLUMN_NAME", "cc.column_name"},
          {"POSITION", "cc.position", true}},
         "ora_cons_columns cc"},
        {"INDEXES",
         "OWNER",
         {"OWNER"},
         {{"OWNER", "i.owner"},
          {"INDEX_NAME", "i.index_name"},
          {"INDEX_TYPE", "i.index_type"},
          {"TABLE_OWNER", "i.table_owner"},
          {"TABLE_NAME", "i.table_name"},
          {"TABLE_TYPE", "'TABLE'"},
          {"UNIQUENESS", "i.uniqueness"},
          {"COMPRESSION", "'DISABLED'"},
          {"PREFIX_LENGTH", "NULL", true},
          {"TABLESPACE_NAME", "'USERS'"},
          {"INI_TRANS", "2", true},
          {"MAX_TRANS", "255", true},
          {"INITIAL_EXTENT", "65536", true},
          {"NEXT_EXTENT", "1048576", true},
          {"MIN_EXTENTS", "1", true},
          {"MAX_EXTENTS", "2147483645", true},
          {"PCT_INCREASE", "NULL", true},
          {"PCT_THRESHOLD", "NULL", true},
          {"INCLUDE_COLUMN", "NULL", true},
          {"FREELISTS", "NULL", true},
          {"FREELIST_GROUPS", "NULL", true},
          {"PCT_FREE", "10", true},
          {"LOGGING", "'YES'"},
          {"BLEVEL", "NULL", true},
          {"LEAF_BLOCKS", "NULL", true},
          {"DISTINCT_KEYS", "NULL", true},
          {"AVG_LEAF_BLOCKS_PER_KEY", "NULL", true},
          {"AVG_DATA_BLOCKS_PER_KEY", "NULL", true},
          {"CLUSTERING_FACTOR", "NULL", true},
          {"STATUS", "'VALID'"},
          {"NUM_ROWS", "NULL", true},
          {"SAMPLE_SIZE", "NULL", true},
          {"LAST_ANALYZED", "NULL"},
          {"DEGREE", "'1'"},
          {"INSTANCES", "'1'"},
          {"PARTITIONED", "'NO'"},
          {"TEMPORARY", "'N'"},
          {"GENERATED", "i.generated"},
          {"SECONDARY", "'N'"},
          {"BUFFER_POOL", "'DEFAULT'"},
          {"USER_STATS", "'NO'"},
          {"DURATION", "NULL"},
          {"PCT_DIRECT_ACCESS", "NULL", true},
          {"ITYP_OWNER", "NULL"},
          {"ITYP_NAME", "NULL"},
          {"PARAMETERS", "NULL"},
          {"GLOBAL_STATS", "'NO'"},
          {"DOMIDX_STATUS", "NULL"},
          {"DOMIDX_OPSTATUS", "NULL"},
          {"FUNCIDX_STATUS",
           "CASE WHEN i.index_type = 'FUNCTION-BASED NORMAL' THEN 'ENABLED' END"}},
         "ora_indexes i"},
        {"IND_COLUMNS",
         "INDEX_OWNER",
         {"INDEX_OWNER", "TABLE_OWNER"},
         {{"INDEX_OWNER", "ic.owner"},
          {"INDEX_NAME", "ic.index_name"},
          {"TABLE_OWNER", "i.table_owner"},
          {"TABLE_NAME", "i.table_name"},
          {"COLUMN_NAME",
           "COALESCE(ic.column_name, printf('SYS_NC%05d$', ic.column_position + (SELECT "
           "COUNT(*) FROM ora_columns c WHERE c.owner = i.table_owner AND c.table_name = "
           "i.table_name)))"},
          {"COLUMN_POSITION", "ic.column_position", true},
          {"COLUMN_LENGTH",
           "COALESCE((SELECT c.data_length FROM ora_columns c WHERE c.owner = i.table_owner AND "
           "c.table_name = i.table_name AND c.column_name = ic.column_name), 1)",
           true},
          {"CHAR_LENGTH",
           "COALESCE((SELECT c.char_length FROM ora_columns c WHERE c.owner = i.table_owner AND "
           "c.table_name = i.table_name AND c.column_name = ic.column_name), 0)",
           true},
          {"DESCEND", "ic.descend"}},
         "ora_ind_columns ic JOIN ora_indexes i ON i.owner = ic.owner AND "
         "i.index_name = ic.index_name"},
        {"IND_EXPRESSIONS",
         "INDEX_OWNER",
         {"INDEX_OWNER", "TABLE_OWNER"},
         {{"INDEX_OWNER", "ic.owner"},
          {"INDEX_NAME", "ic.index_name"},
          {"TABLE_OWNER", "i.table_owner"},
          {"TABLE_NAME", "i.table_name"},
          {"COLUMN_EXPRESSION", "ic.column_expression"},
          {"COLUMN_POSITION", "ic.column_position", true}},
         "ora_ind_columns ic JOIN ora_indexes i ON i.owner = ic.owner AND "
         "i.index_name = ic.index_name",
         true,
         "ic.column_name IS NULL"},
        {"SEQUENCES",
         "SEQUENCE_OWNER",
         {"SEQUENCE_OWNER"},
         {{"SEQUENCE_OWNER", "s.owner"},
          {"SEQUENCE_NAME", "s.sequence_name"},
          {"MIN_VALUE", "s.min_value", true},
          {"MAX_VALUE", "COALESCE(s.max_value, '9999999999999999999999999999')", true},
          {"INCREMENT_BY", "s.increment_by", true},
          {"CYCLE_FLAG", "s.cycle_flag"},
          {"ORDER_FLAG", "s.order_flag"},
          {"CACHE_SIZE", "s.cache_size", true},
          {"LAST_NUMBER", "s.last_number", true}},
         "ora_sequences s"},
        {"TRIGGERS",
         "OWNER",
         {"OWNER"},
         {{"OWNER", "g.owner"},
          {"TRIGGER_NAME", "g.trigger_name"},
          {"TRIGGER_TYPE", "'BEFORE EACH ROW'"},
          {"TRIGGERING_EVENT", "g.triggering_event"},
          {"TABLE_OWNER", "g.table_owner"},
          {"BASE_OBJECT_TYPE", "'TABLE'"},
          {"TABLE_NAME", "g.table_name"},
          {"COLUMN_NAME", "NULL"},
          {"REFERENCING_NAMES", "'REFERENCING NEW AS NEW OLD AS OLD'"},
          {"WHEN_CLAUSE", "NULL"},
          {"STATUS", "'ENABLED'"},
          {"DESCRIPTION", "g.description"},
          {"ACTION_TYPE", "'PL/SQL'"},
          {"TRIGGER_BODY", "g.trigger_body"}},
         "ora_triggers g"},
        {"OBJECTS",
         "OWNER",
         {"OWNER"},
         {{"OWNER", "o.owner"},
          {"OBJECT_NAME", "o.object_name"},
          {"SUBOBJECT_NAME", "NULL"},
          {"OBJECT_ID", "o.object_id", true},
          {"DATA_OBJECT_ID", "CASE WHEN o.object_type IN ('TABLE', 'INDEX') THEN o.object_id END",
           true},
          {"OBJECT_TYPE", "o.object_type"},
          {"CREATED", "o.created"},
          {"LAST_DDL_TIME", "o.created"},
          {"TIMESTAMP", "replace(o.created, ' ', ':')"},
          {"STATUS", "o.status"},
          {"TEMPORARY", "'N'"},
          {"GENERATED", "o.generated"},
          {"SECONDARY", "'N'"}},
         "(SELECT owner, table_name AS object_name, object_id, 'TABLE' AS object_type, created, "
         "'VALID' AS status, 'N' AS generated FROM ora_tables UNION ALL SELECT owner, "
         "index_name, object_id, 'INDEX', created, 'VALID', generated FROM ora_indexes UNION ALL "
         "SELECT owner, sequence_name, object_id, 'SEQUENCE', created, 'VALID', 'N' FROM "
         "ora_sequences UNION ALL SELECT owner, trigger_name, object_id, 'TRIGGER', created, "
         "status, 'N' FROM ora_triggers UNION ALL SELECT owner, view_name, object_id, 'VIEW', "
         "created, status, 'N' FROM ora_views) o"},
        {"VIEWS",
         "OWNER",
         {"OWNER"},
         {{"OWNER", "v.owner"},
          {"VIEW_NAME", "v.view_name"},
          {"TEXT_LENGTH", "length(CAST(v.text AS BLOB))", true},
          {"TEXT", "v.text"},
          {"TEXT_VC", "substr(v.text, 1, 4000)"},
          {"TYPE_TEXT_LENGTH", "NULL", true},
          {"TYPE_TEXT", "NULL"},
          {"OID_TEXT_LENGTH", "NULL", true},
          {"OID_TEXT", "NULL"},
          {"VIEW_TYPE_OWNER", "NULL"},
          {"VIEW_TYPE", "NULL"},
          {"SUPERVIEW_NAME", "NULL"},
          {"EDITIONING_VIEW", "'N'"},
          {"READ_ONLY", "CASE WHEN v.read_only = 'Y' THEN 'Y' ELSE 'N' END"}},
         "ora_views v"},
        {"ERRORS",
         "OWNER",
         {"OWNER"},
         {{"OWNER", "e.owner"},
          {"NAME", "e.name"},
          {"TYPE", "e.type"},
          {"SEQUENCE", "e.sequence", true},
          {"LINE", "e.line", true},
          {"POSITION", "e.position", true},
          {"TEXT", "e.text"},
          {"ATTRIBUTE", "e.attribute"},
          {"MESSAGE_NUMBER", "0", true}},
         "ora_errors e"},
        {"USERS",
         "USERNAME",
         {},
         {{"USERNAME", "u.user_name"}, {"USER_ID", "u.rowid", true}, {"CREATED", "u.created"}},
         "ora_users u",
         false},
    };
}

struct Registry {
    std::map<std::string, DictionaryView> views;
};

// The dynamic performance views: over temp tables the session fills from the session registry
// just before a statement that reads them.
struct SessionView {
    const char* name;
    std::vector<Column> columns;
    const char* from;
    SessionRows rows;
};

constexpr const char* sessionTables =
    "CREATE TEMP TABLE ora_v_sessions(sid, serial, username, osuser, machine, program, module, "
    "action, client_info, logon_time, process);\n"
    "CREATE TEMP TABLE ora_v_longops(sid, serial, opname, target, target_desc, sofar, "
    "totalwork, "
    "units, start_time, last_update_time, username);\n"
    "CREATE TEMP TABLE ora_v_locked(sid, owner, table_name, username, osuser, process);\n";

constexpr const char* elapsedSeconds =
    "CAST(ROUND((julianday(g.last_update_time) - julianday(g.start_time)) * 86400) AS INTEGER)";

std::vector<SessionView> sessionViews() {
    static const std::string timeRemaining =
        std::string("CASE WHEN g.sofar > 0 AND g.totalwork >= g.sofar THEN CAST(ROUND(") +
        elapsedSeconds + " * (g.totalwork - g.sofar) / g.sofar) AS INTEGER) END";
    return {
        {"V$SESSION",
         {{"SID", "s.sid", true},
          {"SERIAL#", "s.serial", true},
          {"USERNAME", "s.username"},
          {"STATUS", "CASE WHEN s.sid = CAST(ora_sys_context('USERENV', 'SID') AS INTEGER) THEN "
                     "'ACTIVE' ELSE 'INACTIVE' END"},
          {"SCHEMANAME", "s.username"},
          {"OSUSER", "s.osuser"},
          {"PROCESS", "s.process"},
          {"MACHINE", "s.machine"},
          {"PROGRAM", "s.program"},
          {"TYPE", "'USER'"},
          {"MODULE", "s.module"},
          {"ACTION", "s.action"},
          {"CLIENT_INFO", "s.client_info"},
          {"LOGON_TIME", "s.logon_time"}},
         "temp.ora_v_sessions s",
         SessionRows::Sessions},
        {"V$SESSION_LONGOPS",
         {{"SID", "g.sid", true},
          {"SERIAL#", "g.serial", true},
          {"OPNAME", "g.opname"},
          {"TARGET", "(SELECT t.owner || '.' || t.table_name FROM ora_tables t WHERE t.object_id "
                     "= g.target)"},
          {"TARGET_DESC", "g.target_desc"},
          {"SOFAR", "g.sofar", true},
          {"TOTALWORK", "g.totalwork", true},
          {"UNITS", "g.units"},
          {"START_TIME", "g.start_time"},
          {"LAST_UPDATE_TIME", "g.last_update_time"},
          {"TIME_REMAINING", timeRemaining.c_str(), true},
          {"ELAPSED_SECONDS", elapsedSeconds, true},
          {"MESSAGE", "g.opname || ': ' || g.target_desc || ': ' || g.sofar || ' out of ' || "
                      "g.totalwork || ' ' || g.units || ' done'"},
          {"USERNAME", "g.username"}},
         "temp.ora_v_longops g",
         SessionRows::LongOperations},
        {"V$LOCKED_OBJECT",
         {{"SESSION_ID", "k.sid", true},
          {"OBJECT_ID", "t.object_id", true},
          {"ORACLE_USERNAME", "k.username"},
          {"OS_USER_NAME", "k.osuser"},
          {"PROCESS", "k.process"},
          {"LOCKED_MODE", "3", true}},
         "temp.ora_v_locked k JOIN ora_tables t ON t.owner = k.owner AND t.table_name = "
         "k.table_name",
         SessionRows::LockedObjects},
    };
}

std::string selectList(const std::vector<Column>& columns) {
    std::string list;
    for (const auto& column : columns) {
        if (!list.empty())
            list += ", ";
        list += column.expression ? column.expression : nullableExpression.c_str();
        list += " AS ";
        list += quoteSqlName(column.name);
    }

    return list;
}

// The names of schemas and objects, VARCHAR2(30) wherever a dictionary view lists them.
const std::set<std::string_view> objectNameColumns{
    "OWNER",           "TABLE_OWNER",     "INDEX_OWNER",  "SEQUENCE_OWNER",  "R_OWNER",
    "CLUSTER_OWNER",   "DATA_TYPE_OWNER", "USERNAME",     "SCHEMANAME",      "TABLE_NAME",
    "TABLESPACE_NAME", "CLUSTER_NAME",    "IOT_NAME",     "CONSTRAINT_NAME", "R_CONSTRAINT_NAME",
    "INDEX_NAME",      "SEQUENCE_NAME",   "TRIGGER_NAME", "VIEW_NAME",       "SUBOBJECT_NAME"};

ColumnType varchar2(int bytes) {
    ColumnType type;
    type.kind = ColumnType::Kind::Varchar2;
    type.length = bytes;
    return type;
}

// The type Oracle declares for the column, where it is a number or a name.
std::optional<ColumnType> declaredType(const std::string& view, const Column& column) {
    const std::string_view name = column.name;
    if (column.numeric)
        return ColumnType{};
    if (objectNameColumns.count(name))
        return varchar2(30);
    if (name == "COLUMN_NAME")
        // A key's, an index's or a trigger's column may be an expression's text.
        return varchar2(view.ends_with("TAB_COLUMNS") ? 30 : 4000);
    if (name == "OBJECT_NAME")
        return varchar2(128);
    if (name == "NAME" && view.ends_with("ERRORS"))
        return varchar2(30);
    if (name == "DUMMY")
        return varchar2(1);
    return std::nullopt;
}

void add(Registry& registry, const std::string& name, const std::vector<Column>& columns,
         std::string query, bool ofOneOwner = false,
         std::optional<SessionRows> sessionRows = std::nullopt) {
    DictionaryView view{name, {}, {}, {}, std::move(query), ofOneOwner, sessionRows};
    for (const auto& column : columns) {
        view.columns.push_back(column.name);
        view.numeric.push_back(column.numeric);
        view.types.push_back(declaredType(name, column));
    }
    registry.views.emplace(name, std::move(view));
}

const Registry& registry() {
    static const Registry instance = [] {
        Registry result;
        for (const auto& family : families()) {
            const std::string from = std::string(" FROM ") + family.from;
            const std::string where = family.where ? family.where : "";
            add(result, std::string("ALL_") + family.suffix, family.columns,
                "SELECT " + selectList(family.columns) + from +
                    (where.empty() ? "" : " WHERE " + where));
            if (!family.withUserView)
                continue;
            std::vector<Column> userColumns;
            const char* owner = nullptr;
            for (const auto& column : family.columns) {
                if (column.name == std::string_view(family.ownerColumn))
                    owner = column.expression;
                if (!family.userDrops.count(column.name))
                    userColumns.push_back(column);
            }
            // One query block, not ALL_'s filtered: a shorter text for every statement to
            // carry, with the same rows.
            add(result, std::string("USER_") + family.suffix, userColumns,
                "SELECT " + selectList(userColumns) + from + " WHERE " +
                    (where.empty() ? "" : where + " AND ") + owner + " = ",
                true);
        }
        add(result, "DUAL", {{"DUMMY", "'X'"}}, "SELECT 'X' AS DUMMY");
        for (const auto& view : sessionViews())
            add(result, view.name, view.columns,
                "SELECT " + selectList(view.columns) + " FROM " + view.from, false, view.rows);
        return result;
    }();
    return instance;
}

} // namespace

std::string DictionaryView::queryFor(const std::string& user) const {
    return ofOneOwner ? query + quoteSqlText(user) : query;
}

std::string DictionaryViews::sessionTablesSql() {
    return sessionTables;
}

const DictionaryView* DictionaryViews::find(const std::string& name) {
    const auto& views = registry().views;
    auto found = views.find(name);
    return found == views.end() ? nullptr : &found->second;
}

} // namespace dbupdate::embedded
