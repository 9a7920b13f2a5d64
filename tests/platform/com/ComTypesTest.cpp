/*
 * Checks the value types of the component layer and the rules of a local object, without loading a
 * library. GUIDs, strings and variants are tested through their text form, their length and who
 * owns their memory. TProbe then fails in a chosen way, so that the tests can follow an exception
 * from SafeCall into a result code and an error record, and from there through OleCheck back into
 * an exception. The last test watches the reference count and the module's object count.
 */
#include "platform/com/ComBase.h"
#include "platform/com/ComError.h"
#include "platform/com/ComObject.h"

#include <gtest/gtest.h>

namespace {

constexpr GUID kSample = OvGuid("{CEC9C012-A5DF-4808-82FA-C04607A2A9BB}");

TEST(ComGuid, ParsesAtCompileTimeAndRoundTrips)
{
    // The first three groups are read as numbers, while the last two fill Data4 byte by byte in
    // written order: 82FA gives 0x82 and 0xFA, and the closing BB lands in Data4[7].
    static_assert(kSample.Data1 == 0xCEC9C012 && kSample.Data2 == 0xA5DF && kSample.Data3 == 0x4808);
    static_assert(kSample.Data4[0] == 0x82 && kSample.Data4[1] == 0xFA && kSample.Data4[7] == 0xBB);
    EXPECT_EQ(GuidToString(kSample), QStringLiteral("{CEC9C012-A5DF-4808-82FA-C04607A2A9BB}"));

    GUID parsed;
    ASSERT_TRUE(GuidFromString(u"cec9c012-a5df-4808-82fa-c04607a2a9bb", &parsed));
    EXPECT_EQ(parsed, kSample);
    // Braces may be left out as a pair, as above, but not singly. The other cases are empty text,
    // a final G that is no hex digit, a missing hyphen made up for by an extra 0 so that the
    // length still fits, and round brackets.
    for (const char16_t* bad : {u"", u"{CEC9C012-A5DF-4808-82FA-C04607A2A9BB", u"{CEC9C012-A5DF-4808-82FA-C04607A2A9BG}",
                                u"{CEC9C012A5DF-4808-82FA-C04607A2A9BB0}", u"(CEC9C012-A5DF-4808-82FA-C04607A2A9BB)"})
        EXPECT_FALSE(GuidFromString(QStringView(bad), &parsed)) << QString::fromUtf16(bad).toStdString();
}

TEST(ComBstr, KeepsLengthAndEmbeddedZeros)
{
    // Six UTF-16 units, as the last character takes two. A length found by looking for the first
    // zero would be 1.
    const QString text = QStringLiteral("a") + QChar(0) + QStringLiteral("b\u00E9\U0001F600");
    TBstr bstr(text);
    EXPECT_EQ(SysStringLen(bstr), uint32_t(text.size()));
    EXPECT_EQ(bstr.ToQString(), text);
    EXPECT_EQ(bstr.Get()[text.size()], 0); // still readable as a zero-terminated string

    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_TRUE(BstrToQString(nullptr).isEmpty());

    TBstr copy = bstr;
    EXPECT_NE(copy.Get(), bstr.Get());
    EXPECT_EQ(copy.ToQString(), text);
}

TEST(ComBstr, ReallocationShortensGrowsAndCopiesFromItself)
{
    TBstr text(u"abcdef");
    BSTR* slot = text.InOut();
    ASSERT_EQ(SysReAllocStringLen(slot, nullptr, 3), 1); // keeps the start
    EXPECT_EQ(text.View(), u"abc");
    EXPECT_EQ(text.Get()[3], 0);
    // The source lies inside the string being replaced, so its characters must be taken over
    // before the old memory goes: two units from offset 1 of "abc" give "bc".
    ASSERT_EQ(SysReAllocStringLen(slot, text.Get() + 1, 2), 1); // from inside itself
    EXPECT_EQ(text.View(), u"bc");
    ASSERT_EQ(SysReAllocStringLen(slot, text.Get(), 2), 1); // all of itself
    EXPECT_EQ(text.View(), u"bc");
    ASSERT_EQ(SysReAllocStringLen(slot, u"a longer text", 13), 1);
    EXPECT_EQ(text.View(), u"a longer text");
    TBstr none;
    ASSERT_EQ(SysReAllocStringLen(none.InOut(), u"new", 3), 1);
    EXPECT_EQ(none.View(), u"new");
    EXPECT_EQ(SysReAllocStringLen(nullptr, u"x", 1), 0);
    EXPECT_EQ(SysReAllocStringLen(slot, nullptr, 0x7FFFFFFF), 0); // too long: unchanged
    EXPECT_EQ(text.View(), u"a longer text");

    TBstr room = TBstr::Allocate(4);
    EXPECT_EQ(SysStringLen(room), 4u);
    EXPECT_EQ(room.Get()[4], 0);
}

TEST(ComVariant, CopiesOwnTheirDataAndReferencesDoNot)
{
    TVariant text(QStringLiteral("text"));
    TVariant textCopy = text;
    // Each variant frees its own string when cleared, so a copy that shared the pointer would lead
    // to a double free.
    EXPECT_NE(textCopy.Get()->bstrVal, text.Get()->bstrVal);
    EXPECT_EQ(textCopy.ToString(), QStringLiteral("text"));

    TVariant bytes = TVariant::FromBytes(QByteArray("\x01\x02\x03", 3));
    TVariant bytesCopy = bytes;
    EXPECT_NE(bytesCopy.Get()->parray->pvData, bytes.Get()->parray->pvData);
    EXPECT_EQ(bytesCopy.ToBytes(), QByteArray("\x01\x02\x03", 3));
    EXPECT_EQ(TVariant::FromBytes({}).ToBytes(), QByteArray());

    EXPECT_EQ(TVariant(true).Get()->boolVal, VARIANT_TRUE);
    // VARIANT_TRUE is -1, and the conversion to a number keeps that value instead of making it 1.
    EXPECT_EQ(TVariant(true).ToInt(), -1);
    EXPECT_EQ(TVariant(false).ToInt(), 0);

    // Clearing a reference leaves the referenced string alone.
    TBstr target(u"kept");
    {
        // The variant holds the address of the target's slot, and copying it copies only that
        // address. The inner block ends both variants before the target is read again.
        TVariant ref = TVariant::Ref(target.InOut());
        TVariant refCopy = ref;
        EXPECT_EQ(refCopy.Get()->pbstrVal, target.InOut());
        EXPECT_EQ(refCopy.ToString(), QStringLiteral("kept"));
    }
    EXPECT_EQ(target.ToQString(), QStringLiteral("kept"));

    EXPECT_THROW(TVariant(5).ToString(), EOleSysError);
}

TEST(ComVariant, ByteArraysOtherThanZeroBasedAreRefused)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_ARRAY | VT_UI1;
    // Two elements with lower bound 1, so the indexes run from 1 to 2. VariantToBytes refuses the
    // array although its element type is right.
    v.parray = SafeArrayCreateVector(VT_UI1, 1, 2);
    QByteArray bytes;
    EXPECT_FALSE(VariantToBytes(v, &bytes));
    VariantClear(&v);
    EXPECT_EQ(SafeArrayCreateVector(VT_I4, 0, 2), nullptr); // only byte arrays exist
}

// A local object: the thread rule and the error record without a library.
struct IProbe : IUnknown
{
    static constexpr IID Iid = OvGuid("{0D1E2F30-4A5B-4C6D-8E9F-A0B1C2D3E4F5}");
    using Base = IUnknown;
    virtual HRESULT Run(int32_t mode) = 0;
};

class TProbe final : public TComObject<IProbe>
{
public:
    HRESULT Run(int32_t mode) override
    {
        // Run has no thread check of its own: the refusal of a foreign thread also comes out of
        // SafeCall, as mode 0 would otherwise give S_OK.
        return SafeCall([&]() -> HRESULT {
            switch (mode) {
            case 1:
                throw std::runtime_error("plain failure");
            case 2:
                throw EOleSysError(E_ACCESSDENIED, QStringLiteral("not for you"));
            case 3:
                throw std::bad_alloc();
            case 4:
                // An int carries no text, so the record gets a fixed message.
                throw 42;
            default:
                return S_OK;
            }
        });
    }
};

TEST(ComSafeCall, ExceptionsBecomeResultsWithTheirMessage)
{
    ComPtr<IProbe> probe = MakeComObject<TProbe, IProbe>();
    struct Case
    {
        int32_t Mode;
        HRESULT Code;
        QString Message;
    };
    const Case cases[] = {
        {1, E_UNEXPECTED, QStringLiteral("plain failure")},
        {2, E_ACCESSDENIED, QStringLiteral("not for you")},
        {3, E_OUTOFMEMORY, ComErrorText(E_OUTOFMEMORY)},
        {4, E_UNEXPECTED, QStringLiteral("Unknown exception")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(probe->Run(c.Mode), c.Code) << c.Mode;
        try {
            // Uses the record that Run has just left, so no other component call may come between
            // the two. The exception must carry the same code and the recorded message.
            OleCheck(c.Code);
            ADD_FAILURE() << "no exception for mode " << c.Mode;
        } catch (const EOleSysError& e) {
            EXPECT_EQ(e.ErrorCode(), c.Code);
            EXPECT_EQ(e.Message(), c.Message);
        }
    }
    // A success clears a stale record, so a later failure never takes its message.
    EXPECT_EQ(probe->Run(1), E_UNEXPECTED);
    EXPECT_EQ(probe->Run(0), S_OK);
    QString message;
    // Asks for the very code that mode 1 returned, so only the success in between explains why no
    // record is found.
    EXPECT_FALSE(ComTakeErrorInfo(E_UNEXPECTED, &message));
}

TEST(ComObject, CallsFromAnotherThreadAreRefusedAndCountsReturnToZero)
{
    // Compared as a difference, since other objects may be alive when the test starts.
    const long before = OvComModule::Objects();
    TProbe* raw = new TProbe;
    raw->AddRef();
    EXPECT_EQ(OvComModule::Objects(), before + 1);

    HRESULT fromThread = S_OK;
    std::thread([&] { fromThread = raw->Run(0); }).join();
    EXPECT_EQ(fromThread, RPC_E_WRONG_THREAD);
    EXPECT_EQ(raw->Run(0), S_OK);

    ComPtr<IUnknown> identity;
    ASSERT_EQ(raw->QueryInterface(IUnknown::Iid, identity.ReceiveVoid()), S_OK);
    // The count goes 1 with the first AddRef, 2 with identity, 3 here and back to 2. The refused
    // IDispatch query adds nothing, Reset leaves 1, and the last Release destroys the object,
    // after which raw must not be used.
    EXPECT_EQ(raw->AddRef(), 3u);
    EXPECT_EQ(raw->Release(), 2u);
    ComPtr<IDispatch> none;
    EXPECT_EQ(raw->QueryInterface(IDispatch::Iid, none.ReceiveVoid()), E_NOINTERFACE);
    identity.Reset();
    EXPECT_EQ(raw->Release(), 0u);
    EXPECT_EQ(OvComModule::Objects(), before);
}

} // namespace
