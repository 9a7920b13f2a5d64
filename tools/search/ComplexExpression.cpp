// Placeholder until the engine lands: every expression is refused.
#include "tools/search/ComplexExpression.h"

struct TComplexExpression::TImpl {};

TComplexExpression::TComplexExpression(const QString&) : m_impl(std::make_unique<TImpl>()) {}
TComplexExpression::~TComplexExpression() = default;
bool TComplexExpression::Valid() const { return false; }
QString TComplexExpression::Error() const { return QStringLiteral("not built"); }
std::vector<int64_t> TComplexExpression::Match(QByteArrayView, const TEncoder&, const TFoldTable&,
                                               const std::atomic<bool>*) const
{
    return {};
}
