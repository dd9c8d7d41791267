/*
 * Helpers that read values from nlohmann::json and turn bad input into exceptions a caller can
 * word. ValueError carries a rule together with a shortened dump of the refused value. PlainReason
 * strips the library's bracketed prefix from its messages. The element, member and number readers
 * check shape and range before the library converts, so a short array, a missing key or a number
 * out of range raises instead of reading past an end or narrowing outside range.
 */
#include "mire/property/JsonReading.h"

#include <cmath>
#include <limits>
#include <string>

namespace Vela::JsonReading
{
    namespace
    {
        // A refused value is shown at most this long.
        constexpr size_t MAX_SHOWN_VALUE = 40;

        // Null shows as "missing"; a dump longer than 40 characters is cut to its first 40 with
        // "..." appended.
        std::string Shown(const nlohmann::json& aValue)
        {
            std::string text = aValue.is_null() ? std::string("missing") : aValue.dump();
            return text.size() > MAX_SHOWN_VALUE ? text.substr(0, MAX_SHOWN_VALUE) + "..." : text;
        }
    }

    ValueError::ValueError(const std::string& aRule, const nlohmann::json& aValue)
        : std::runtime_error(aRule + ", not " + Shown(aValue))
    {
    }

    std::string PlainReason(const nlohmann::json::exception& anError)
    {
        const std::string text = anError.what();
        // Everything after the first "] " is kept; a message without one comes back whole.
        const size_t end = text.find("] ");
        return end == std::string::npos ? text : text.substr(end + 2);
    }

    float ReadBoundedFloat(const nlohmann::json& aJson, double aLimit)
    {
        // Compared as double: a float conversion turns 1e308 into infinity.
        const double value = aJson.is_number() ? aJson.get<double>() : std::nan("");
        // Written as a negated <=, so NaN, which fails every comparison, is refused along with
        // out-of-range numbers; a non-number becomes NaN for this reason. With the default limit,
        // 1e6 passes and 1000000.5 does not.
        if (!(std::fabs(value) <= aLimit))
        {
            // The limits print as whole numbers: 1e6 gives "from -1000000 to 1000000".
            throw ValueError("must be a number from " + std::to_string(static_cast<int64_t>(-aLimit)) + " to " + std::to_string(static_cast<int64_t>(aLimit)), aJson);
        }
        return static_cast<float>(value);
    }

    const nlohmann::json& Element(const nlohmann::json& aArray, size_t aIndex)
    {
        if (!aArray.is_array())
        {
            return aArray[aIndex]; // throws type_error 305 for every non-array
        }
        // at() raises out_of_range when aIndex is at or past the end.
        return aArray.at(aIndex);
    }

    const nlohmann::json& Member(const nlohmann::json& aObject, std::string_view aKey)
    {
        if (!aObject.is_object())
        {
            return aObject[std::string(aKey)]; // throws type_error 305 for every non-object
        }
        return aObject.at(std::string(aKey));
    }

    const nlohmann::json& MemberOrNull(const nlohmann::json& aObject, std::string_view aKey)
    {
        // A function-local static, so the returned reference stays valid after the call.
        static const nlohmann::json null;
        RequireObjectForValue(aObject);
        const auto found = aObject.find(aKey);
        return found != aObject.end() ? *found : null;
    }

    void RequireObjectForValue(const nlohmann::json& aJson)
    {
        if (!aJson.is_object())
        {
            throw nlohmann::json::type_error::create(306, std::string("cannot use value() with ") + aJson.type_name(), &aJson);
        }
    }

    void RequireArray(const nlohmann::json& aJson)
    {
        if (!aJson.is_array())
        {
            throw nlohmann::json::type_error::create(302, std::string("type must be array, but is ") + aJson.type_name(), &aJson);
        }
    }

    int32_t ReadInt32(const nlohmann::json& aJson)
    {
        constexpr int64_t lowest = std::numeric_limits<int32_t>::min();
        constexpr int64_t highest = std::numeric_limits<int32_t>::max();
        if (!aJson.is_number())
        {
            throw ValueError("must be a whole number", aJson);
        }
        bool fits = true;
        // Each number kind the library stores is range-checked in its own type before any
        // narrowing.
        if (aJson.is_number_unsigned())
        {
            fits = aJson.get<uint64_t>() <= static_cast<uint64_t>(highest);
        }
        else if (aJson.is_number_integer())
        {
            const int64_t value = aJson.get<int64_t>();
            fits = value >= lowest && value <= highest;
        }
        else if (aJson.is_number_float())
        {
            // Compared before any conversion: casting a float outside the range is undefined.
            const double value = aJson.get<double>();
            // The open bounds lie one beyond each end, so fractions that truncate into range pass:
            // 2147483647.9 is accepted and 2147483648.0 is not.
            fits = value > static_cast<double>(lowest) - 1.0 && value < static_cast<double>(highest) + 1.0;
        }
        if (!fits)
        {
            throw nlohmann::json::out_of_range::create(406, "number overflow: " + aJson.dump() + " does not fit a 32-bit Int", &aJson);
        }
        // Only reached for numbers already shown to fit.
        return aJson.get<int32_t>();
    }
}
