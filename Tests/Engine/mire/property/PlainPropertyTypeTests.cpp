/*
 * Checks that each plain property type reads from JSON through Read and writes back through Write
 * with the same JSON. Values outside the range a level can hold, and truth values given where
 * numbers belong, are refused with JsonReading::ValueError. Wrong shapes, short arrays and missing
 * keys surface as the JSON library's own type_error or out_of_range, with its error id and text.
 * Button and the box collider are also read field by field, and ReadJson is called directly over a
 * value already in storage.
 */
#include "PropertyTestSupport.h"

#include "mire/property/JsonReading.h"

using namespace Vela;
using nlohmann::json;
using VelaTest::ExpectJsonError;
using VelaTest::Read;
using VelaTest::Write;
using TypeError = json::type_error;
using OutOfRange = json::out_of_range;

TEST(PlainPropertyTypes, RoundTripThroughJson)
{
    // Each case pairs a type's display name with the exact JSON its writer must produce, so any
    // float written here is one a float holds exactly.
    const std::pair<const char*, json> cases[] = {
        { "Bool", true },
        { "Int", -42 },
        { "Float", 1.5 },
        { "Float2", { 1.0, -2.0 } },
        { "Float3", { 1.0, 2.0, 3.5 } },
        { "Float4", { 1.0, 2.0, 3.0, 4.0 } },
        { "Color", { 0.25, 0.5, 0.75, 1.0 } },
        { "StringId", "levels/Level 1" },
        { "Pose", nullptr },
        { "Collider - Box", { { "isActive", true }, { "offsetSize", { 1.0, 2.0 } }, { "position", { 3.0, 4.0 } } } },
        { "Button", { { "function_path", "StartGame" }, { "height", 2.0 }, { "layer_path", "Main" }, { "width", 1.0 }, { "x", 1.0 }, { "y", 2.0 }, { "z", 3.0 } } },
    };
    for (const auto& [typeName, written] : cases)
    {
        // Writes three times: from the read value, from a re-read of that output, and from a
        // copy-constructed Property, so a copy must carry the stored value too.
        const Property value = Read(typeName, written);
        EXPECT_EQ(Write(value), written) << typeName;
        const Property again = Read(typeName, Write(value));
        EXPECT_EQ(Write(again), written) << typeName;
        const Property copy(value);
        EXPECT_EQ(Write(copy), written) << typeName;
    }
}

TEST(PlainPropertyTypes, ValuesLandInTheRightFields)
{
    // JSON doubles are narrowed to float on reading, so they are compared with float literals: 0.1
    // becomes 0.1f.
    EXPECT_EQ(*Read("Color", { 0.1, 0.2, 0.3, 0.4 }).Get<Color>(), Color(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_EQ(*Read("Float4", { 1, 2, 3, 4 }).Get<Vector4<float>>(), Vector4<float>(1, 2, 3, 4));
    // A fourth element is ignored: Float3 reads indices 0 to 2 only.
    EXPECT_EQ(*Read("Float3", { 1, 2, 3, 4 }).Get<Vector3<float>>(), Vector3<float>(1, 2, 3));
    EXPECT_EQ(*Read("Float2", { 1, -1e6 }).Get<Vector2<float>>(), Vector2<float>(1, -1e6f));
    // Reading text interns it, so the id equals the registry's id for the same text.
    EXPECT_EQ(*Read("StringId", "Orb").Get<StringId>(), StringRegistry::RegisterOrGetString("Orb"));

    // function_path and layer_path are optional on reading; they come back empty and are written
    // as "".
    const Property button = Read("Button", { { "height", 5 }, { "width", 6 }, { "x", 1 }, { "y", 2 }, { "z", 3 } });
    const Button& read = *button.Get<Button>();
    EXPECT_EQ(read.height, 5.0f);
    EXPECT_EQ(read.width, 6.0f);
    EXPECT_EQ(read.z, 3.0f);
    EXPECT_TRUE(read.functionPath.IsEmpty());
    EXPECT_TRUE(read.layerPath.IsEmpty());
    EXPECT_EQ(Write(button)["function_path"], "");
    EXPECT_EQ(Write(button)["layer_path"], "");
}

TEST(PlainPropertyTypes, NumbersConvertLikeTheJsonLibrary)
{
    // A fraction is truncated toward zero: 2.9 gives 2 and -2.9 gives -2.
    EXPECT_EQ(*Read("Int", 2.9).Get<int32_t>(), 2);
    EXPECT_EQ(*Read("Int", -2.9).Get<int32_t>(), -2);
    // An unsigned JSON number reads into the signed field when it fits.
    EXPECT_EQ(*Read("Int", 7u).Get<int32_t>(), 7);
    EXPECT_EQ(*Read("Float", 3).Get<float>(), 3.0f);
    EXPECT_FALSE(*Read("Bool", false).Get<bool>());
}

// A true taken as 1, or 1e308 taken as infinity, would build a level object somewhere else without a word.
TEST(PlainPropertyTypes, NumbersNoLevelCanHoldAndTruthValuesAreRefused)
{
    // Each entry must throw ValueError. 1000000.5 lies just past the 1e6 bound, and a box collider
    // given anything other than an object or array is refused the same way.
    const std::pair<const char*, json> refused[] = {
        { "Int", true }, { "Int", "2" }, { "Float", false }, { "Float", nullptr }, { "Float", 1e308 }, { "Float", -1.8e19 },
        { "Float", 1000000.5 }, { "Float3", { 1, 2, "3" } }, { "Float2", { 1, true } }, { "Collider - Box", "box" },
        { "Collider - Box", 5 }, { "Collider - Box", nullptr }, { "Collider - Box", { { "offsetSize", { 1e308, 2 } }, { "position", { 3, 4 } } } },
    };
    for (const auto& [typeName, value] : refused)
    {
        EXPECT_THROW(Read(typeName, value), JsonReading::ValueError) << typeName << " " << value.dump();
    }
    // The loop above already proves this throws; here only the text is checked, with the number
    // printed as the JSON dump prints it.
    try
    {
        Read("Float", 1e308);
    }
    catch (const JsonReading::ValueError& anError)
    {
        EXPECT_STREQ(anError.what(), "must be a number from -1000000 to 1000000, not 1e+308");
    }
    // The bound is inclusive: -1e6 still reads.
    EXPECT_EQ(*Read("Float", -1e6).Get<float>(), -1e6f);
}

TEST(PlainPropertyTypes, WrongShapesRaiseTheLibrarysErrors)
{
    // ExpectJsonError is given the type name, the JSON, the library's error id and its message.
    ExpectJsonError<TypeError>("Bool", 1, 302, "type must be boolean, but is number");
    ExpectJsonError<TypeError>("StringId", 5, 302, "type must be string, but is number");
    // Vector types index their input by position, so an object hits error 305 rather than a
    // ValueError.
    ExpectJsonError<TypeError>("Float3", { { "x", 1 } }, 305, "cannot use operator[] with a numeric argument with object");
    ExpectJsonError<TypeError>("Color", 1.0, 305, "cannot use operator[] with a numeric argument with number");
    ExpectJsonError<TypeError>("Float2", nullptr, 305, "cannot use operator[] with a numeric argument with null");
    ExpectJsonError<TypeError>("Button", json::array(), 305, "cannot use operator[] with a string argument with array");
    // layer_path may be left out, but when present it must be text.
    ExpectJsonError<TypeError>("Button", { { "height", 1 }, { "width", 1 }, { "x", 1 }, { "y", 1 }, { "z", 1 }, { "layer_path", 3 } }, 302,
                               "type must be string, but is number");
    // In the six-element array form, index 3 is isActive and must be a boolean; 0 is refused.
    ExpectJsonError<TypeError>("Collider - Box", { 1, 2, 99, 0, 3, 4 }, 302, "type must be boolean, but is number");
    ExpectJsonError<TypeError>("Collider - Box", { { "offsetSize", { 1, 2 } }, { "isActive", "yes" }, { "position", { 1, 2 } } }, 302,
                               "type must be boolean, but is string");
}

TEST(PlainPropertyTypes, AnIntOutsideThe32BitRangeIsRejectedNotCast)
{
    // 406 is raised where a value falls outside int32_t: 2147483648 is one past the top,
    // -2147483649 one past the bottom, and the parsed 18446744073709551615 is an unsigned 64-bit
    // value.
    ExpectJsonError<OutOfRange>("Int", 1e20, 406, "number overflow");
    ExpectJsonError<OutOfRange>("Int", -1e20, 406, "number overflow");
    ExpectJsonError<OutOfRange>("Int", 2147483648.0, 406, "number overflow");
    ExpectJsonError<OutOfRange>("Int", 2147483648u, 406, "number overflow");
    ExpectJsonError<OutOfRange>("Int", int64_t(-2147483649), 406, "number overflow");
    ExpectJsonError<OutOfRange>("Int", json::parse("18446744073709551615"), 406, "number overflow");
    // The ends of the range, and fractions inside it, still read.
    EXPECT_EQ(*Read("Int", 2147483647).Get<int32_t>(), 2147483647);
    // Written as -2147483647 - 1 because 2147483648 does not fit an int literal before negation.
    EXPECT_EQ(*Read("Int", int64_t(-2147483648)).Get<int32_t>(), -2147483647 - 1);
    // Truncation toward zero brings 2147483647.5 back inside the range, so it reads as the
    // maximum.
    EXPECT_EQ(*Read("Int", 2147483647.5).Get<int32_t>(), 2147483647);
    EXPECT_EQ(*Read("Int", -2147483648.5).Get<int32_t>(), -2147483647 - 1);
}

TEST(PlainPropertyTypes, ShortArraysAndMissingKeysAreRejectedNotOverread)
{
    // 401 shows array elements are read by checked index: index 3 is missing from a three-element
    // array.
    ExpectJsonError<OutOfRange>("Float4", { 1, 2, 3 }, 401, "array index 3 is out of range");
    ExpectJsonError<OutOfRange>("Float2", json::array(), 401, "array index 0 is out of range");
    // The array form needs six elements, so index 5 is missing from these five.
    ExpectJsonError<OutOfRange>("Collider - Box", { 1, 2, 99, false, 3 }, 401, "array index 5 is out of range");
    // isActive may be left out of the object form, but position may not (error 403).
    ExpectJsonError<OutOfRange>("Collider - Box", { { "offsetSize", { 1, 2 } } }, 403, "key 'position' not found");
    ExpectJsonError<OutOfRange>("Collider - Box", { { "offsetSize", { 1 } }, { "position", { 1, 2 } } }, 401, "array index 1 is out of range");
    ExpectJsonError<OutOfRange>("Button", { { "height", 1 }, { "x", 1 }, { "y", 1 }, { "z", 1 } }, 403, "key 'width' not found");
}

TEST(PlainPropertyTypes, BoxColliderForms)
{
    // The object form without isActive defaults it to true.
    const Property object = Read("Collider - Box", { { "offsetSize", { 1, 2 } }, { "position", { 3, 4 } } });
    const BoxColliderProperty& fromObject = *object.Get<BoxColliderProperty>();
    EXPECT_TRUE(fromObject.isActive);
    EXPECT_EQ(fromObject.offsetSize, Vector2<float>(1, 2));
    EXPECT_EQ(fromObject.position, Vector2<float>(3, 4));

    // Array form: offsetSize from indices 0 and 1, isActive from index 3, position from indices 4
    // and 5.
    const Property older = Read("Collider - Box", { 1, 2, 99, false, 3, 4 });
    const BoxColliderProperty& fromArray = *older.Get<BoxColliderProperty>();
    EXPECT_FALSE(fromArray.isActive);
    EXPECT_EQ(fromArray.offsetSize, Vector2<float>(1, 2));
    EXPECT_EQ(fromArray.position, Vector2<float>(3, 4));

    // The writer's keys come out sorted.
    EXPECT_EQ(Write(older).dump(), R"({"isActive":false,"offsetSize":[1.0,2.0],"position":[3.0,4.0]})");
}

TEST(PlainPropertyTypes, EmptyTextAndPoseReadAsNothing)
{
    // Empty text reads as an empty StringId and writes back as "".
    const Property text = Read("StringId", "");
    EXPECT_TRUE(text.Get<StringId>()->IsEmpty());
    EXPECT_EQ(Write(text), "");

    // Pose ignores input of any shape, reads as a default PoseAndMotion and writes null.
    for (const json& anything : { json(5), json("x"), json::array({ 1, 2 }), json::object() })
    {
        const Property pose = Read("Pose", anything);
        EXPECT_EQ(*pose.Get<PoseAndMotion>(), PoseAndMotion{});
        EXPECT_TRUE(Write(pose).is_null());
    }
}

TEST(PlainPropertyTypes, ReadingOverALiveValueReplacesIt)
{
    Property value = Read("Float3", { 1, 2, 3 });
    // ReadJson over a live storage replaces the value in place.
    value.GetType()->ReadJson(value.GetStorage(), { 4, 5, 6 });
    EXPECT_EQ(*value.Get<Vector3<float>>(), Vector3<float>(4, 5, 6));

    // A failed read may leave the leading components assigned; the value stays usable.
    EXPECT_THROW(value.GetType()->ReadJson(value.GetStorage(), { 7, 8, "x" }), JsonReading::ValueError);
    EXPECT_EQ(*value.Get<Vector3<float>>(), Vector3<float>(7, 8, 6));
}
