#pragma once

// The Pascal parser server: the project model hands it Delphi project files
// and Pascal sources, and asks it for the names and members it found. It
// runs in process; its outputs are comma texts.

#include "platform/com/ComTypes.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>

class IbrnParserCoClass
{
public:
    virtual ~IbrnParserCoClass() = default;
    // In: the .dpr file's path; out: the unit names (in fileName), their file
    // names (list2) and the folders of those files (list3), parallel.
    virtual HRESULT ParseProjectFile(QString& fileName, QString& list2, QString& list3, bool flag) = 0;
    virtual HRESULT SetParseMode(int mode) = 0;
    // Parses the named file, or the bytes of source when fileName is empty:
    // l1 the type names, l2 the routine headers, l3 one "<name>%L1:C1#L2:C2%"
    // per routine body, l4 the used units.
    virtual HRESULT ParseSourceFile(const QString& fileName, QString& l1, QString& l2, QString& l3, QString& l4,
                                    const QByteArray& source) = 0;
    virtual HRESULT GetMembers(const QString& reserved, const QString& itemName, const QString& filter,
                               QString& members) = 0;
    virtual HRESULT GetNames(QString& names) = 0;
};

using TParserRef = std::shared_ptr<IbrnParserCoClass>;

class TPascalParserServer : public IbrnParserCoClass
{
public:
    HRESULT ParseProjectFile(QString& fileName, QString& list2, QString& list3, bool flag) override;
    HRESULT SetParseMode(int mode) override;
    HRESULT ParseSourceFile(const QString& fileName, QString& l1, QString& l2, QString& l3, QString& l4,
                            const QByteArray& source) override;
    HRESULT GetMembers(const QString& reserved, const QString& itemName, const QString& filter,
                       QString& members) override;
    HRESULT GetNames(QString& names) override;

    int ParseMode = 0;

private:
    QStringList m_names;
    // Type name (upper-cased) -> its members.
    std::map<QString, QStringList> m_members;
};

// Makes parser objects; tests put a fake in its place.
struct CobrnParserCoClass
{
    static TParserRef Create();
    static std::function<TParserRef()>& Factory();
};
