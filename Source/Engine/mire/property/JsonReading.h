#pragma once
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <nlohmann/json.hpp>
#include <string_view>

namespace Vela::JsonReading
{
    // The largest magnitude of a number a level object or a definition may give: positions and sizes in
    // level units (levels span a few thousand), times, speeds and angles all lie well within it.
    constexpr double MAX_PROPERTY_NUMBER = 1e6;

    // A value of the right JSON shape that the game cannot use, said in the game's words ("must be ...").
    class ValueError : public std::runtime_error
    {
    public:
        ValueError(const std::string& aRule, const nlohmann::json& aValue);
    };

    // The library's reason for anError without its bracketed error number.
    std::string PlainReason(const nlohmann::json::exception& anError);

    // A value of one named field that cannot be used: "\"<field>\" <reason>".
    class FieldError : public std::runtime_error
    {
    public:
        FieldError(const std::string& aField, const std::string& aReason) : std::runtime_error("\"" + aField + "\" " + aReason) {}
    };

    // Runs aRead; a ValueError or a JSON library error it raises comes out as a FieldError naming aField.
    template <typename Read>
    void ReadField(const std::string& aField, Read&& aRead)
    {
        try
        {
            aRead();
        }
        catch (const ValueError& anError)
        {
            throw FieldError(aField, anError.what());
        }
        catch (const nlohmann::json::exception& anError)
        {
            throw FieldError(aField, "is refused: " + PlainReason(anError));
        }
    }

    // A number (true and false are no numbers) within -aLimit to aLimit; else ValueError.
    float ReadBoundedFloat(const nlohmann::json& aJson, double aLimit = MAX_PROPERTY_NUMBER);

    // Element aIndex of an array. A non-array raises the library's type_error 305 (as its operator[]
    // does); an array that is too short raises out_of_range 401 instead of reading past its end.
    const nlohmann::json& Element(const nlohmann::json& aArray, size_t aIndex);

    // Member aKey of an object. A non-object raises type_error 305 (as operator[] does); a missing key
    // raises out_of_range 403 instead of reading a member that is not there.
    const nlohmann::json& Member(const nlohmann::json& aObject, std::string_view aKey);

    // Member aKey of an object, or JSON null when the key is absent, so that a missing required key
    // reports "type must be ..., but is null". A non-object raises type_error 306 (as value() does).
    const nlohmann::json& MemberOrNull(const nlohmann::json& aObject, std::string_view aKey);

    // Raises type_error 306 "cannot use value() with <type>" unless aJson is an object.
    void RequireObjectForValue(const nlohmann::json& aJson);

    // Raises type_error 302 "type must be array, but is <type>" unless aJson is an array.
    void RequireArray(const nlohmann::json& aJson);

    // A number that fits a 32-bit signed integer (a fraction is dropped, as the library's own conversion does). A
    // number outside that range raises out_of_range 406; true, false and other non-numbers raise ValueError.
    int32_t ReadInt32(const nlohmann::json& aJson);
}
