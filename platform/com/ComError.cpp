/*
 * Gives failures their texts and carries them between exceptions and result codes.
 * ComHandleException turns the exception being handled into a code and stores its message in a
 * thread-local record. On the calling side OleCheckFailed takes that record back if its code
 * matches and throws EOleSysError, falling back to the fixed text of the code. The record has to
 * be read on the thread where the call failed, before another call clears or replaces it.
 */
#include "platform/com/ComError.h"

namespace {

struct TErrorRecord
{
    // Tells an empty record from a stored one, since Code is S_OK by default and a record may be
    // set with any code.
    bool Set = false;
    HRESULT Code = S_OK;
    QString Message;
};

thread_local TErrorRecord t_errorRecord;

struct TKnownError
{
    HRESULT Code;
    const char* Text;
};

constexpr TKnownError kKnownErrors[] = {
    {E_NOTIMPL, "Not implemented"},
    {E_NOINTERFACE, "Interface not supported"},
    {E_POINTER, "Invalid pointer"},
    {E_ABORT, "Operation aborted"},
    {E_FAIL, "Unspecified error"},
    {E_UNEXPECTED, "Catastrophic failure"},
    {E_ACCESSDENIED, "Access denied"},
    {E_OUTOFMEMORY, "Not enough memory"},
    {E_INVALIDARG, "The parameter is incorrect"},
    {CLASS_E_NOAGGREGATION, "Class does not support aggregation"},
    {CLASS_E_CLASSNOTAVAILABLE, "Class not available"},
    {REGDB_E_CLASSNOTREG, "Class not registered"},
    {CO_E_CLASSSTRING, "Invalid class string"},
    {CO_E_DLLNOTFOUND, "The library of the class cannot be found"},
    {CO_E_ERRORINDLL, "The library of the class is not a component library"},
    {CO_E_OBJISREG, "The class is already registered"},
    {RPC_E_WRONG_THREAD, "The object was called from a thread it does not belong to"},
    {DISP_E_UNKNOWNINTERFACE, "Unknown interface"},
    {DISP_E_MEMBERNOTFOUND, "Member not found"},
    {DISP_E_PARAMNOTFOUND, "Parameter not found"},
    {DISP_E_TYPEMISMATCH, "Type mismatch"},
    {DISP_E_UNKNOWNNAME, "Unknown name"},
    {DISP_E_NONAMEDARGS, "No named arguments"},
    {DISP_E_BADVARTYPE, "Bad variable type"},
    {DISP_E_EXCEPTION, "Exception occurred"},
    {DISP_E_BADPARAMCOUNT, "Invalid number of parameters"},
    {CONNECT_E_NOCONNECTION, "No connection for this cookie"},
    {CONNECT_E_ADVISELIMIT, "The connection point takes no more sinks"},
    {CONNECT_E_CANNOTCONNECT, "The sink does not support the event interface"},
};

} // namespace

EOleSysError::EOleSysError(HRESULT errorCode, const QString& message)
    : std::runtime_error(message.toStdString()), m_errorCode(errorCode), m_message(message)
{
}

EOleSysError::EOleSysError(HRESULT errorCode) : EOleSysError(errorCode, ComErrorText(errorCode)) {}

// Defined out of line so that the vtable and type information are emitted in this library, not in
// each module that includes the header.
EOleSysError::~EOleSysError() = default;

QString ComErrorText(HRESULT hr)
{
    for (const TKnownError& known : kKnownErrors)
        if (known.Code == hr)
            return QString::fromLatin1(known.Text);
    // The unsigned cast keeps the sign out of the hex digits, and the padding gives eight of them:
    // 0x1F becomes "Error 0000001F".
    return QStringLiteral("Error %1").arg(QString::number(uint32_t(hr), 16).toUpper().rightJustified(8, u'0'));
}

void ComSetErrorInfo(HRESULT hr, const QString& message)
{
    t_errorRecord = {true, hr, message};
}

void ComClearErrorInfo()
{
    t_errorRecord = {};
}

bool ComTakeErrorInfo(HRESULT hr, QString* message)
{
    // On a mismatch both the record and *message stay as they were, so a stale message is not
    // attached to a different failure.
    if (!t_errorRecord.Set || t_errorRecord.Code != hr)
        return false;
    *message = std::move(t_errorRecord.Message);
    t_errorRecord = {};
    return true;
}

void OleCheckFailed(HRESULT hr)
{
    QString message;
    // A record with an empty message counts as none, so the exception still has a readable text.
    if (!ComTakeErrorInfo(hr, &message) || message.isEmpty())
        message = ComErrorText(hr);
    throw EOleSysError(hr, message);
}

HRESULT ComHandleException() noexcept
{
    HRESULT hr = E_UNEXPECTED;
    QString message;
    try {
        // Rethrows the current exception to sort it by type; with no exception in flight this
        // would end the process. The two specific handlers must come before std::exception, which
        // is a base of both.
        throw;
    } catch (const EOleSysError& e) {
        // An exception that carries a success code such as S_OK must not make the failed call look
        // successful.
        hr = FAILED(e.ErrorCode()) ? e.ErrorCode() : E_UNEXPECTED;
        message = e.Message();
    } catch (const std::bad_alloc&) {
        hr = E_OUTOFMEMORY;
        message = ComErrorText(hr);
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
    } catch (...) {
        message = QStringLiteral("Unknown exception");
    }
    try {
        ComSetErrorInfo(hr, message);
    } catch (...) {
        // No memory left for the message: the code alone still tells the caller.
    }
    return hr;
}
