#pragma once
// Precompiled for every target that links QtCore only.
#include <QtCore/QtCore>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
