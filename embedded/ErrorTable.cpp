// The one table from error kind to Oracle code and message text (the 11g-19c forms).
#include "ErrorTable.h"

#include <algorithm>
#include <array>

namespace dbupdate::embedded {

namespace {

using enum ErrorKind;

constexpr std::array entries{
    ErrorEntry{TableNotFound, "ORA-00942", "table or view does not exist"},
    ErrorEntry{InvalidIdentifier, "ORA-00904", "{}: invalid identifier"},
    ErrorEntry{NameInUse, "ORA-00955", "name is already used by an existing object"},
    ErrorEntry{ColumnExists, "ORA-01430", "column being added already exists in table"},
    ErrorEntry{DuplicateColumn, "ORA-00957", "duplicate column name"},
    ErrorEntry{TooManyColumns, "ORA-01792", "maximum number of columns in a table or view is 1000"},
    ErrorEntry{SecondPrimaryKey, "ORA-02260", "table can have only one primary key"},
    ErrorEntry{ConstraintNameInUse, "ORA-02264", "name already used by an existing constraint"},
    ErrorEntry{DuplicateForeignKey, "ORA-02275",
               "such a referential constraint already exists in the table"},
    ErrorEntry{ConstraintNotFound, "ORA-02443", "Cannot drop constraint  - nonexistent constraint"},
    ErrorEntry{NoPrimaryKeyToDrop, "ORA-02441", "Cannot drop nonexistent primary key"},
    ErrorEntry{IndexNotFound, "ORA-01418", "specified index does not exist"},
    ErrorEntry{IndexEnforcesKey, "ORA-02429",
               "cannot drop index used for enforcement of unique/primary key"},
    ErrorEntry{ColumnListIndexed, "ORA-01408", "such column list already indexed"},
    ErrorEntry{SequenceNotFound, "ORA-02289", "sequence does not exist"},
    ErrorEntry{TriggerNotFound, "ORA-04080", "trigger '{}' does not exist"},
    ErrorEntry{TriggerExists, "ORA-04081", "trigger '{}' already exists"},
    ErrorEntry{TriggerOnOtherTable, "ORA-04095",
               "trigger '{}' already exists on another table, cannot replace it"},
    ErrorEntry{TablespaceNotFound, "ORA-00959", "tablespace '{}' does not exist"},
    ErrorEntry{IdentifierTooLong, "ORA-00972", "identifier is too long"},
    ErrorEntry{InvalidTableName, "ORA-00903", "invalid table name"},
    ErrorEntry{InvalidIndexName, "ORA-00953", "missing or invalid index name"},
    ErrorEntry{InvalidSequenceName, "ORA-02277", "invalid sequence name"},
    ErrorEntry{InvalidTriggerName, "ORA-04070", "invalid trigger name"},
    ErrorEntry{ColumnAliasNeeded, "ORA-00998", "must name this expression with a column alias"},
    ErrorEntry{ColumnNotAllowed, "ORA-00984", "column not allowed here"},
    ErrorEntry{InsufficientPrivileges, "ORA-01031", "insufficient privileges"},
    ErrorEntry{UserNotFound, "ORA-01918", "user '{}' does not exist"},
    ErrorEntry{KeyExists, "ORA-02261", "such unique or primary key already exists in the table"},
    ErrorEntry{NoPrimaryKeyToReference, "ORA-02268",
               "referenced table does not have a primary key"},
    ErrorEntry{ReferenceColumnCount, "ORA-02256",
               "number of referencing columns must match referenced columns"},
    ErrorEntry{UniqueViolated, "ORA-00001", "unique constraint ({}) violated"},
    ErrorEntry{PrimaryKeyInvalid, "ORA-02437", "cannot validate ({}) - primary key violated"},
    ErrorEntry{UniqueKeyInvalid, "ORA-02299", "cannot validate ({}) - duplicate keys found"},
    ErrorEntry{ColumnHasNulls, "ORA-01449",
               "column contains NULL values; cannot alter to NOT NULL"},
    ErrorEntry{UniqueIndexDuplicates, "ORA-01452",
               "cannot CREATE UNIQUE INDEX; duplicate keys found"},
    ErrorEntry{NoMatchingKey, "ORA-02270",
               "no matching unique or primary key for this column-list"},
    ErrorEntry{IncompatibleKeyType, "ORA-02267",
               "column type incompatible with referenced column type"},
    ErrorEntry{ParentKeyNotFound, "ORA-02291",
               "integrity constraint ({}) violated - parent key not found"},
    ErrorEntry{ChildRecordFound, "ORA-02292",
               "integrity constraint ({}) violated - child record found"},
    ErrorEntry{ParentKeysMissing, "ORA-02298", "cannot validate ({}) - parent keys not found"},
    ErrorEntry{ReferencedByForeignKeys, "ORA-02449",
               "unique/primary keys in table referenced by foreign keys"},
    ErrorEntry{KeyReferenced, "ORA-02273",
               "this unique/primary key is referenced by some foreign keys"},
    ErrorEntry{InsertNull, "ORA-01400", "cannot insert NULL into ({})"},
    ErrorEntry{UpdateNull, "ORA-01407", "cannot update ({}) to NULL"},
    ErrorEntry{ValueTooLarge, "ORA-12899",
               "value too large for column {} (actual: {}, maximum: {})"},
    ErrorEntry{PrecisionExceeded, "ORA-01438",
               "value larger than specified precision allowed for this column"},
    ErrorEntry{InvalidNumber, "ORA-01722", "invalid number"},
    ErrorEntry{InconsistentTypes, "ORA-00932", "inconsistent datatypes: expected {} got {}"},
    ErrorEntry{LiteralFormat, "ORA-01861", "literal does not match format string"},
    ErrorEntry{InvalidHex, "ORA-01465", "invalid hex number"},
    ErrorEntry{DivisorZero, "ORA-01476", "divisor is equal to zero"},
    ErrorEntry{NumericOverflow, "ORA-01426", "numeric overflow"},
    ErrorEntry{SubqueryRows, "ORA-01427", "single-row subquery returns more than one row"},
    ErrorEntry{ColumnNotEmptyForType, "ORA-01439",
               "column to be modified must be empty to change datatype"},
    ErrorEntry{ColumnNotEmptyForPrecision, "ORA-01440",
               "column to be modified must be empty to decrease precision or scale"},
    ErrorEntry{ValueTooBigToShorten, "ORA-01441",
               "cannot decrease column length because some value is too big"},
    ErrorEntry{MandatoryColumnOnFilledTable, "ORA-01758",
               "table must be empty to add mandatory (NOT NULL) column"},
    ErrorEntry{DropAllColumns, "ORA-12983", "cannot drop all columns in a table"},
    ErrorEntry{MultiColumnConstraint, "ORA-12991",
               "column is referenced in a multi-column constraint"},
    ErrorEntry{ParentKeyColumn, "ORA-12992", "cannot drop parent key column"},
    ErrorEntry{AlreadyNullable, "ORA-01451",
               "column to be modified to NULL cannot be modified to NULL"},
    ErrorEntry{AlreadyNotNull, "ORA-01442",
               "column to be modified to NOT NULL is already NOT NULL"},
    ErrorEntry{NullsFound, "ORA-02296", "cannot enable ({}) - null values found"},
    ErrorEntry{SecondLongColumn, "ORA-01754", "a table may contain only one column of type LONG"},
    ErrorEntry{IllegalLongUse, "ORA-00997", "illegal use of LONG datatype"},
    ErrorEntry{LongKeyColumn, "ORA-02269", "key column cannot be of LONG datatype"},
    ErrorEntry{InvalidLogon, "ORA-01017", "invalid username/password; logon denied"},
    ErrorEntry{NullPassword, "ORA-01005", "null password given; logon denied"},
    ErrorEntry{UserExists, "ORA-01920", "user name '{}' conflicts with another user or role name"},
    ErrorEntry{MissingUserName, "ORA-01935", "missing user or role name"},
    ErrorEntry{MissingRightParenthesis, "ORA-00907", "missing right parenthesis"},
    ErrorEntry{MissingLeftParenthesis, "ORA-00906", "missing left parenthesis"},
    ErrorEntry{InvalidCharacter, "ORA-00911", "invalid character"},
    ErrorEntry{NotProperlyEnded, "ORA-00933", "SQL command not properly ended"},
    ErrorEntry{FromNotFound, "ORA-00923", "FROM keyword not found where expected"},
    ErrorEntry{InvalidDatatype, "ORA-00902", "invalid datatype"},
    ErrorEntry{InvalidStatement, "ORA-00900", "invalid SQL statement"},
    ErrorEntry{MissingKeyword, "ORA-00905", "missing keyword"},
    ErrorEntry{MissingExpression, "ORA-00936", "missing expression"},
    ErrorEntry{VariablesNotBound, "ORA-01008", "not all variables bound"},
    ErrorEntry{UnterminatedString, "ORA-01756", "quoted string not properly terminated"},
    ErrorEntry{StringLiteralTooLong, "ORA-01704", "string literal too long"},
    ErrorEntry{MissingDoubleQuote, "ORA-01740", "missing double quote in identifier"},
    ErrorEntry{ZeroLengthIdentifier, "ORA-01741", "illegal zero-length identifier"},
    ErrorEntry{MissingComma, "ORA-00917", "missing comma"},
    ErrorEntry{MissingEqualSign, "ORA-00927", "missing equal sign"},
    ErrorEntry{MissingValuesKeyword, "ORA-00926", "missing VALUES keyword"},
    ErrorEntry{MissingIntoKeyword, "ORA-00925", "missing INTO keyword"},
    ErrorEntry{MissingByKeyword, "ORA-00924", "missing BY keyword"},
    ErrorEntry{InvalidAlterOption, "ORA-01735", "invalid ALTER TABLE option"},
    ErrorEntry{InvalidDropOption, "ORA-00950", "invalid DROP option"},
    ErrorEntry{InvalidStorageOption, "ORA-02143", "invalid STORAGE option"},
    ErrorEntry{InvalidSessionOption, "ORA-02248", "invalid option for ALTER SESSION"},
    ErrorEntry{TimeZoneNotFound, "ORA-01882", "timezone region not found"},
    ErrorEntry{InvalidCreateCommand, "ORA-00901", "invalid CREATE command"},
    ErrorEntry{InvalidOption, "ORA-00922", "missing or invalid option"},
    ErrorEntry{NotEnoughValues, "ORA-00947", "not enough values"},
    ErrorEntry{TooManyValues, "ORA-00913", "too many values"},
    ErrorEntry{NotSingleGroup, "ORA-00937", "not a single-group group function"},
    ErrorEntry{GroupFunctionNotAllowed, "ORA-00934", "group function is not allowed here"},
    ErrorEntry{NotGroupByExpression, "ORA-00979", "not a GROUP BY expression"},
    ErrorEntry{NotSelectedExpression, "ORA-01785",
               "ORDER BY item must be the number of a SELECT-list expression"},
    ErrorEntry{InvalidNumberOfArguments, "ORA-00909", "invalid number of arguments"},
    ErrorEntry{NumericPrecisionRange, "ORA-01727",
               "numeric precision specifier is out of range (1 to 38)"},
    ErrorEntry{NumericScaleRange, "ORA-01728",
               "numeric scale specifier is out of range (-84 to 127)"},
    ErrorEntry{FloatPrecisionRange, "ORA-01724",
               "floating point precision is out of range (1 to 126)"},
    ErrorEntry{LengthTooLong, "ORA-00910", "specified length too long for its datatype"},
    ErrorEntry{ZeroLengthColumn, "ORA-01723", "zero-length columns are not allowed"},
    ErrorEntry{CurrvalUndefined, "ORA-08002",
               "sequence {}.CURRVAL is not yet defined in this session"},
    ErrorEntry{SequenceExceedsMaximum, "ORA-08004",
               "sequence {}.NEXTVAL exceeds MAXVALUE and cannot be instantiated"},
    ErrorEntry{SequenceNotAllowed, "ORA-02287", "sequence number not allowed here"},
    ErrorEntry{SequenceLimits, "ORA-04004", "MINVALUE must be less than MAXVALUE"},
    ErrorEntry{SequenceStart, "ORA-04006", "START WITH cannot be less than MINVALUE"},
    ErrorEntry{CompilationError, "ORA-24344", "success with compilation error"},
    ErrorEntry{TriggerInvalid, "ORA-04098", "trigger '{}' is invalid and failed re-validation"},
    ErrorEntry{Unimplemented, "ORA-03001", "unimplemented feature"},
    ErrorEntry{ResourceBusy, "ORA-00054",
               "resource busy and acquire with NOWAIT specified or timeout expired"},
    ErrorEntry{Internal, "ORA-00600", "internal error code, arguments: [{}], [{}]"},
    ErrorEntry{FileExists, "ORA-27038", "created file already exists"},
    ErrorEntry{FileOpen, "ORA-27041", "unable to open file"},
    ErrorEntry{FileMissing, "ORA-27037", "unable to obtain file status"},
    ErrorEntry{FileCreate, "ORA-27040", "file create error, unable to create file"},
    ErrorEntry{FileTruncated, "ORA-27047", "unable to read the header block of file"},
    ErrorEntry{NotADatabase, "ORA-27048", "skgfifi: file header information is invalid"},
    ErrorEntry{ReadOnlyDatabase, "ORA-16000",
               "database or pluggable database open for read-only access"},
    ErrorEntry{FileIo, "ORA-27072", "File I/O error"},
    ErrorEntry{NotAQuery, "ORA-24374", "define not done before fetch or execute and fetch"},
    ErrorEntry{StatementTooLarge, "ORA-04031", "unable to allocate {} bytes of shared memory"},
};

} // namespace

std::span<const ErrorEntry> errorTable() {
    return entries;
}

std::string oracleMessage(ErrorKind kind, const std::vector<std::string>& arguments) {
    const auto* entry = std::find_if(entries.begin(), entries.end(),
                                     [kind](const ErrorEntry& e) { return e.kind == kind; });
    if (entry == entries.end())
        return "ORA-00600: internal error code, arguments: [error kind], [unknown]";
    std::string line{entry->code};
    line += ": ";
    std::size_t next = 0;
    for (std::size_t i = 0; i < entry->text.size(); ++i) {
        if (entry->text.compare(i, 2, "{}") == 0) {
            if (next < arguments.size())
                line += arguments[next];
            ++next;
            ++i;
        } else {
            line += entry->text[i];
        }
    }
    return line;
}

} // namespace dbupdate::embedded
