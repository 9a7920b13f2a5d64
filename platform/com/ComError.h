#pragma once

// Failures across the interfaces. No exception crosses an interface: a method
// body runs inside ComSafeCall, which turns an exception into an error result
// and leaves its message in the calling thread's error record; the caller turns
// the error result back into an exception with OleCheck.

#include "platform/com/ComTypes.h"

#include <QString>

#include <new>
#include <stdexcept>
#include <type_traits>

// A failure with its result code. Thrown by OleCheck on the calling side; thrown
// by a method body to fail with a code of its own.
class OV_COM_API EOleSysError : public std::runtime_error
{
public:
    EOleSysError(HRESULT errorCode, const QString& message);
    explicit EOleSysError(HRESULT errorCode);
    ~EOleSysError() override;

    HRESULT ErrorCode() const { return m_errorCode; }
    QString Message() const { return m_message; }

private:
    HRESULT m_errorCode;
    QString m_message;
};

// The text for a result code that came without a message of its own.
OV_COM_API QString ComErrorText(HRESULT hr);

// The calling thread's error record: the message of the last failed call.
OV_COM_API void ComSetErrorInfo(HRESULT hr, const QString& message);
OV_COM_API void ComClearErrorInfo();
// Takes the record when it belongs to hr (and clears it); false when there is
// none, or it belongs to another failure.
OV_COM_API bool ComTakeErrorInfo(HRESULT hr, QString* message);

// Throws EOleSysError for a failed result, with the message from the error
// record or else the code's own text.
OV_COM_API void OleCheckFailed(HRESULT hr);
inline HRESULT OleCheck(HRESULT hr)
{
    if (FAILED(hr))
        OleCheckFailed(hr);
    return hr;
}

// Records an exception that ends a call and gives its result code: the code of
// an EOleSysError, E_OUTOFMEMORY for an allocation failure, E_UNEXPECTED for
// anything else. Called inside a catch block.
OV_COM_API HRESULT ComHandleException() noexcept;

// Runs a method body. The body returns nothing or its own HRESULT; an exception
// becomes an error result with the message in the error record.
template <class Body>
HRESULT ComSafeCall(Body&& body) noexcept
{
    ComClearErrorInfo();
    try {
        if constexpr (std::is_void_v<std::invoke_result_t<Body>>) {
            body();
            return S_OK;
        } else {
            return body();
        }
    } catch (...) {
        return ComHandleException();
    }
}
