#include "browser/engineenvironment.h"

#include <QByteArray>
#include <QtGlobal>

namespace EngineEnvironment {

void prepare() {}

void prepareHeadless() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    prepare();
}

} // namespace EngineEnvironment
