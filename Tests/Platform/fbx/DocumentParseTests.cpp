/*
 * Checks that FBX documents load into a Document (version, isBinary, isBigEndian and a root Record
 * tree searched by name with Find), either from a path through LoadDocument or from an in-memory
 * byte span through ParseDocument. Fixture files, hand-written binary bytes, bytes built with
 * FbxBinaryWriter and inline ASCII text all go through the same checks. Damaged, old, foreign or
 * deeply nested input must be refused with a one-line reason, and a failed parse must leave an
 * earlier result in place. The helpers in the anonymous namespace give byte views, sorted fixture
 * lists, record counts and a recursive comparison of two record trees.
 */
#include "Platform/fbx/FbxDocument.h"

#include "DocumentBinaryWriter.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
    using Vela::Fbx::Document;
    using Vela::Fbx::Property;
    using Vela::Fbx::Record;

    // The span borrows the string's buffer without copying, so it is valid only while that string
    // lives; a temporary passed in the same full expression as the parse call lasts long enough.
    std::span<const std::byte> Bytes(const std::string& aText)
    {
        return {reinterpret_cast<const std::byte*>(aText.data()), aText.size()};
    }

    std::vector<std::filesystem::path> AllFixtures()
    {
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(VelaTest::FixturePath("fbx")))
        {
            if (entry.path().extension() == ".fbx")
                files.push_back(entry.path());
        }
        // directory_iterator order is unspecified, so sorting keeps the order of files, and of any
        // failures, the same on every run.
        std::sort(files.begin(), files.end());
        return files;
    }

    // Counts the record itself plus all its descendants, so a root with two leaf children gives 3.
    size_t CountRecords(const Record& aRecord)
    {
        size_t count = 1;
        for (const Record& child : aRecord.children)
            count += CountRecords(child);
        return count;
    }

    // Same names, same value kinds and numbers; used to compare a big-endian file with its little-endian twin.
    void ExpectSameTree(const Record& aLeft, const Record& aRight)
    {
        // A fatal assertion inside a void helper returns only from this helper, so one mismatch
        // stops this branch of the walk while the test goes on.
        ASSERT_EQ(aLeft.name, aRight.name);
        ASSERT_EQ(aLeft.properties.size(), aRight.properties.size()) << aLeft.name;
        for (size_t i = 0; i < aLeft.properties.size(); ++i)
        {
            const Property& left = aLeft.properties[i];
            const Property& right = aRight.properties[i];
            ASSERT_EQ(left.GetType(), right.GetType()) << aLeft.name;
            // Only arrays and numbers have their values compared; any other property, such as a
            // string, is checked by its type alone.
            if (left.IsArray())
            {
                std::vector<double> leftValues, rightValues;
                left.ToDoubles(leftValues);
                right.ToDoubles(rightValues);
                EXPECT_EQ(leftValues, rightValues) << aLeft.name;
            }
            else if (left.IsNumber())
            {
                EXPECT_EQ(left.AsDouble(), right.AsDouble()) << aLeft.name;
            }
        }
        ASSERT_EQ(aLeft.children.size(), aRight.children.size()) << aLeft.name;
        for (size_t i = 0; i < aLeft.children.size(); ++i)
            ExpectSameTree(aLeft.children[i], aRight.children[i]);
    }
}

TEST(DocumentFixtures, EveryFbx7FileParsesAndOlderOnesAreRefused)
{
    const auto files = AllFixtures();
    // A floor on the fixture count stops an empty or misplaced fixture folder from letting the
    // loop pass with nothing tested.
    ASSERT_GE(files.size(), 26u);
    for (const auto& path : files)
    {
        Document document;
        std::string error;
        const bool parsed = Vela::Fbx::LoadDocument(path, document, error);
        const std::string name = path.filename().string();
        // Files with 6100 in their name are older than FBX 7 and must be refused, with the version
        // named in the error.
        if (name.find("6100") != std::string::npos)
        {
            EXPECT_FALSE(parsed) << name;
            EXPECT_NE(error.find("6100"), std::string::npos) << error;
            continue;
        }
        ASSERT_TRUE(parsed) << name << ": " << error;
        EXPECT_GE(document.version, 7100u) << name;
        // The binary flag must agree with the fixture's name, so a binary file read as text, or
        // the reverse, fails here.
        EXPECT_EQ(document.isBinary, name.find("binary") != std::string::npos) << name;
        EXPECT_NE(document.root.Find("Objects"), nullptr) << name;
        EXPECT_NE(document.root.Find("Connections"), nullptr) << name;
        EXPECT_NE(document.root.Find("GlobalSettings"), nullptr) << name;
    }
}

TEST(DocumentFixtures, BinaryAndAsciiCubesAgree)
{
    Document binary, ascii;
    std::string error;
    ASSERT_TRUE(Vela::Fbx::LoadDocument(VelaTest::FixturePath("fbx/maya_cube_7500_binary.fbx"), binary, error)) << error;
    ASSERT_TRUE(Vela::Fbx::LoadDocument(VelaTest::FixturePath("fbx/maya_cube_7500_ascii.fbx"), ascii, error)) << error;
    EXPECT_EQ(binary.version, 7500u);
    EXPECT_EQ(ascii.version, 7500u);

    // Assumes Objects exists in both documents; only the Geometry result is checked for null.
    auto geometry = [](const Document& aDocument) { return aDocument.root.Find("Objects")->Find("Geometry"); };
    ASSERT_NE(geometry(binary), nullptr);
    ASSERT_NE(geometry(ascii), nullptr);
    std::vector<double> binaryVertices, asciiVertices;
    geometry(binary)->Find("Vertices")->properties.at(0).ToDoubles(binaryVertices);
    geometry(ascii)->Find("Vertices")->properties.at(0).ToDoubles(asciiVertices);
    // 24 values are the cube's 8 corners times 3 coordinates.
    EXPECT_EQ(binaryVertices.size(), 24u);
    EXPECT_EQ(binaryVertices, asciiVertices);

    std::vector<int32_t> binaryIndices, asciiIndices;
    geometry(binary)->Find("PolygonVertexIndex")->properties.at(0).ToInt32s(binaryIndices);
    geometry(ascii)->Find("PolygonVertexIndex")->properties.at(0).ToInt32s(asciiIndices);
    EXPECT_EQ(binaryIndices, asciiIndices);
    // FBX marks the last index of each polygon by storing it negated (bitwise complement), so 6
    // negative entries mean six faces.
    EXPECT_EQ(std::count_if(asciiIndices.begin(), asciiIndices.end(), [](int32_t aIndex) { return aIndex < 0; }), 6);

    // Flags written as bare letters in text files hold the same letter code as binary files.
    const Record* binaryModel = binary.root.Find("Objects")->Find("Model");
    const Record* asciiModel = ascii.root.Find("Objects")->Find("Model");
    ASSERT_TRUE(binaryModel && asciiModel);
    EXPECT_EQ(binaryModel->Find("Shading")->properties.at(0).AsInt64(), asciiModel->Find("Shading")->properties.at(0).AsInt64());
}

TEST(DocumentFixtures, BigEndianFileMatchesItsLittleEndianTwin)
{
    Document little, big;
    std::string error;
    ASSERT_TRUE(Vela::Fbx::LoadDocument(VelaTest::FixturePath("fbx/maya_cube_7500_binary.fbx"), little, error)) << error;
    ASSERT_TRUE(Vela::Fbx::LoadDocument(VelaTest::FixturePath("fbx/maya_cube_big_endian_7500_binary.fbx"), big, error)) << error;
    EXPECT_TRUE(big.isBigEndian);
    EXPECT_FALSE(little.isBigEndian);
    EXPECT_EQ(big.version, 7500u);
    const Record* littleObjects = little.root.Find("Objects");
    const Record* bigObjects = big.root.Find("Objects");
    ASSERT_TRUE(littleObjects && bigObjects);
    ExpectSameTree(*littleObjects->Find("Geometry"), *bigObjects->Find("Geometry"));
}

TEST(DocumentBinary, BigEndianFileWithThirtyTwoBitOffsets)
{
    // Written byte by byte: version 7400 (0x1CE8), record "V" holding I 0x01020304, S "ab", C 1, a raw i array
    // {-2, 5} and a child "W" holding L 2^40, then the null records that close the child list and the file.
    const std::string file = std::string("Kaydara FBX Binary  \0\x1A\x01\0\0\x1C\xE8", 27) +
                             std::string("\0\0\0\x70" "\0\0\0\x04" "\0\0\0\x23" "\x01V", 14) +
                             std::string("I\x01\x02\x03\x04" "S\0\0\0\x02" "ab" "C\x01", 14) +
                             std::string("i\0\0\0\x02" "\0\0\0\0" "\0\0\0\x08" "\xFF\xFF\xFF\xFE" "\0\0\0\x05", 21) +
                             std::string("\0\0\0\x63" "\0\0\0\x01" "\0\0\0\x09" "\x01W" "L\0\0\x01\0\0\0\0\0", 23) +
                             std::string(13, '\0') + std::string(13, '\0');
    Document document;
    std::string error;
    // V's end offset 0x70 = 112 is 27 header bytes + 14 for its own header and name + 35 property
    // bytes (0x23) + 23 for W (which ends at 0x63 = 99) + 13 null bytes closing V's children.
    ASSERT_TRUE(Vela::Fbx::ParseDocument(Bytes(file), document, error)) << error;
    EXPECT_TRUE(document.isBigEndian);
    EXPECT_EQ(document.version, 7400u);
    const Record* record = document.root.Find("V");
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->properties.size(), 4u);
    EXPECT_EQ(record->properties[0].GetType(), Property::Type::Int32);
    // Read big-endian, the bytes 01 02 03 04 give 0x01020304; a little-endian read would give
    // 0x04030201.
    EXPECT_EQ(record->properties[0].AsInt64(), 0x01020304);
    EXPECT_EQ(record->properties[1].AsString(), "ab");
    EXPECT_EQ(record->properties[2].AsInt64(), 1);
    std::vector<int32_t> values;
    record->properties[3].ToInt32s(values);
    EXPECT_EQ(values, (std::vector<int32_t>{-2, 5}));
    ASSERT_NE(record->Find("W"), nullptr);
    EXPECT_EQ(record->Find("W")->properties.at(0).AsInt64(), int64_t{1} << 40);
}

TEST(DocumentBinary, ThirtyTwoAndSixtyFourBitOffsetsWithRawAndCompressedArrays)
{
    // In FBX, 7100 and 7400 use 32-bit record offsets and counts, while 7500 and later use 64-bit
    // ones, so both layouts pass through one writer and one set of checks.
    for (uint32_t version : {7100u, 7400u, 7500u, 7700u})
    {
        VelaTest::FbxBinaryWriter writer(version);
        writer.Begin("Objects");
        writer.Children();
        writer.Begin("Geometry");
        writer.Int64(42);
        // The explicit length keeps the embedded NUL and 0x01 bytes, which would otherwise end the
        // literal; the parser must keep the full 14 bytes too.
        writer.String(std::string("Cube\0\1Geometry", 14));
        writer.Children();
        writer.Begin("Vertices");
        // The last argument selects compressed (true) or raw (false) storage, so both array
        // encodings are read back in every version.
        writer.Array<double>('d', {1.0, 2.0, 3.0, -4.5}, true);
        writer.End();
        writer.Begin("Indices");
        writer.Array<int32_t>('i', {0, 1, -3}, false);
        writer.End();
        writer.End();
        writer.End();
        const std::string file = writer.Finish();

        Document document;
        std::string error;
        ASSERT_TRUE(Vela::Fbx::ParseDocument(Bytes(file), document, error)) << version << ": " << error;
        EXPECT_EQ(document.version, version);
        const Record* geometry = document.root.Find("Objects")->Find("Geometry");
        ASSERT_NE(geometry, nullptr);
        EXPECT_EQ(geometry->properties.at(0).AsInt64(), 42);
        EXPECT_EQ(geometry->properties.at(1).AsString(), std::string_view("Cube\0\1Geometry", 14));
        std::vector<double> vertices;
        geometry->Find("Vertices")->properties.at(0).ToDoubles(vertices);
        EXPECT_EQ(vertices, (std::vector<double>{1.0, 2.0, 3.0, -4.5}));
        std::vector<int32_t> indices;
        geometry->Find("Indices")->properties.at(0).ToInt32s(indices);
        EXPECT_EQ(indices, (std::vector<int32_t>{0, 1, -3}));
    }
}

TEST(DocumentBinary, DamagedRecordsAreRefusedWithAReason)
{
    VelaTest::FbxBinaryWriter writer(7400);
    writer.Begin("Values");
    writer.Array<double>('d', {1.0, 2.0}, false);
    writer.End();
    const std::string good = writer.Finish();
    Document document;
    std::string error;
    ASSERT_TRUE(Vela::Fbx::ParseDocument(Bytes(good), document, error)) << error;

    // Record layout (7400): header 27, end u32, count u32, bytes u32, name length, "Values", 'd', count, encoding, length.
    const size_t arrayCount = 27 + 13 + 6 + 1;
    std::string wrongCount = good;
    // The count now claims 3 elements while the raw data holds only 2 × 8 = 16 bytes.
    wrongCount[arrayCount] = 3;
    EXPECT_FALSE(Vela::Fbx::ParseDocument(Bytes(wrongCount), document, error));
    EXPECT_FALSE(error.empty());

    std::string unknownEncoding = good;
    // Four bytes after the count is the encoding field; 7 is neither of the two encodings the
    // writer produces.
    unknownEncoding[arrayCount + 4] = 7;
    EXPECT_FALSE(Vela::Fbx::ParseDocument(Bytes(unknownEncoding), document, error));

    std::string endPastFile = good;
    // Byte 27 + 3 is the high byte of the little-endian record end offset, which pushes the end to
    // at least 0x7F000000, far past the file.
    endPastFile[27 + 3] = 0x7F;
    EXPECT_FALSE(Vela::Fbx::ParseDocument(Bytes(endPastFile), document, error));

    // A compressed array that claims far more elements than its data could hold.
    VelaTest::FbxBinaryWriter bomb(7400);
    bomb.Begin("Values");
    bomb.Array<double>('d', std::vector<double>(4, 0.0), true);
    bomb.End();
    std::string bombFile = bomb.Finish();
    // Setting the count's third byte gives 0x100004 = 1,048,580 doubles (over 8 MB) claimed by a
    // compressed payload that holds only 4, which must be refused before any buffer that large is
    // allocated.
    bombFile[arrayCount + 2] = 0x10;
    EXPECT_FALSE(Vela::Fbx::ParseDocument(Bytes(bombFile), document, error));
    EXPECT_NE(error.find("impossible"), std::string::npos) << error;
}

TEST(DocumentBinary, FailureLeavesTheOutputUntouched)
{
    Document document;
    std::string error;
    ASSERT_TRUE(Vela::Fbx::LoadDocument(VelaTest::FixturePath("fbx/maya_cube_7500_binary.fbx"), document, error));
    const size_t before = CountRecords(document.root);
    // 22 bytes are the magic text plus two more bytes and stop before the version, so the parse
    // must fail, and the document from the cube must stay as it was.
    EXPECT_FALSE(Vela::Fbx::ParseDocument(Bytes(std::string("Kaydara FBX Binary  \0\x1A", 22)), document, error));
    EXPECT_EQ(CountRecords(document.root), before);
    EXPECT_EQ(document.version, 7500u);
}

TEST(DocumentAscii, ArraysScalarsAndNesting)
{
    // Covers comments starting with ';', quoted strings containing colons, bare letter flags,
    // exponent notation, an array split across lines after a trailing comma, and an empty array.
    const std::string text =
        "; FBX 7.4.0 project file\n"
        "FBXHeaderExtension:  {\n\tFBXVersion: 7400\n}\n"
        "Objects:  {\n"
        "\tModel: 12, \"Model::a:b:Hips\", \"LimbNode\" {\n"
        "\t\tVersion: 232\n"
        "\t\tProperties70:  {\n"
        "\t\t\tP: \"Lcl Translation\", \"Lcl Translation\", \"\", \"A\",1.5,-2,3e2\n"
        "\t\t}\n"
        "\t\tShading: Y\n"
        "\t\tCulling: \"CullingOff\"\n"
        "\t}\n"
        "\tGeometry: 13, \"Geometry::\", \"Mesh\" {\n"
        "\t\tVertices: *6 {\n\t\t\ta: 0,1,2,\n3.5,4,5\n\t\t}\n"
        "\t\tPolygonVertexIndex: *3 {\n\t\t\ta: 0,1,-3\n\t\t} \n"
        "\t\tEmpty: *0 {\n\t\t}\n"
        "\t}\n"
        "}\n"
        "Connections:  {\n\t;Model::a, Model::RootNode\n\tC: \"OO\",12,0\n}\n";
    Document document;
    std::string error;
    ASSERT_TRUE(Vela::Fbx::ParseDocument(Bytes(text), document, error)) << error;
    EXPECT_EQ(document.version, 7400u);
    EXPECT_FALSE(document.isBinary);

    const Record* model = document.root.Find("Objects")->Find("Model");
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->properties.at(1).AsString(), "Model::a:b:Hips");
    const Record* translation = model->Find("Properties70")->Find("P");
    // The P record holds four strings followed by 1.5, -2 and 3e2.
    ASSERT_EQ(translation->properties.size(), 7u);
    EXPECT_DOUBLE_EQ(translation->properties[4].AsDouble(), 1.5);
    // "-2" has no decimal point or exponent and is kept as an integer, while 1.5 and 3e2 are read
    // as floating point.
    EXPECT_EQ(translation->properties[5].GetType(), Property::Type::Int64);
    EXPECT_DOUBLE_EQ(translation->properties[6].AsDouble(), 300.0);
    // A bare letter is stored as its character code, matching what binary files hold.
    EXPECT_EQ(model->Find("Shading")->properties.at(0).AsInt64(), 'Y');

    const Record* geometry = document.root.Find("Objects")->Find("Geometry");
    const Property& vertices = geometry->Find("Vertices")->properties.at(0);
    // The 3.5 among the vertices gives a double array, while the all-integer PolygonVertexIndex
    // below is expected as an Int64 array.
    EXPECT_EQ(vertices.GetType(), Property::Type::Float64Array);
    std::vector<double> values;
    vertices.ToDoubles(values);
    EXPECT_EQ(values, (std::vector<double>{0, 1, 2, 3.5, 4, 5}));
    const Property& indices = geometry->Find("PolygonVertexIndex")->properties.at(0);
    EXPECT_EQ(indices.GetType(), Property::Type::Int64Array);
    EXPECT_EQ(indices.ArraySize(), 3u);
    EXPECT_TRUE(geometry->Find("Empty")->properties.at(0).IsArray());
    // "*0" with an empty body still yields an array property of size zero rather than no property.
    EXPECT_EQ(geometry->Find("Empty")->properties.at(0).ArraySize(), 0u);

    const Record* link = document.root.Find("Connections")->Find("C");
    ASSERT_NE(link, nullptr);
    // The ';' line inside Connections must be skipped as a comment, so the first C record is the
    // real link to object 12.
    EXPECT_EQ(link->properties.at(1).AsInt64(), 12);
}

TEST(DocumentAscii, MalformedOrForeignTextIsRefused)
{
    Document document;
    std::string error;
    // Empty input, JSON, unbalanced braces, an old version, no version at all, an unterminated
    // string and PNG bytes must each be refused.
    const std::string cases[] = {
        "",
        "{ \"json\": true }",
        "FBXHeaderExtension:  {\n\tFBXVersion: 7400\n",        // unclosed
        "FBXHeaderExtension:  {\n\tFBXVersion: 7400\n}\n}\n",   // extra close
        "FBXHeaderExtension:  {\n\tFBXVersion: 6100\n}\n",      // too old
        "Objects:  {\n}\n",                                      // no version anywhere
        "FBXHeaderExtension:  {\n\tCreator: \"unterminated\n}\n",
        std::string("\x89PNG\r\n\x1a\n\0\0\0", 11),
    };
    for (const std::string& text : cases)
    {
        // Clearing first means a message left over from the previous case cannot satisfy the
        // non-empty check.
        error.clear();
        EXPECT_FALSE(Vela::Fbx::ParseDocument(Bytes(text), document, error)) << text;
        EXPECT_FALSE(error.empty()) << text;
        // Errors must stay on one line.
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

TEST(DocumentAscii, DeepNestingIsBoundedNotAStackOverflow)
{
    std::string text = "FBXHeaderExtension:  {\n\tFBXVersion: 7400\n}\n";
    // 100,000 nested openings with no closes; the parser must refuse them with a depth message
    // instead of recursing that deep.
    for (int i = 0; i < 100000; ++i)
        text += "A: {";
    Document document;
    std::string error;
    EXPECT_FALSE(Vela::Fbx::ParseDocument(Bytes(text), document, error));
    EXPECT_NE(error.find("deeply"), std::string::npos) << error;
}

TEST(DocumentLoad, MissingFileReportsItsPath)
{
    Document document;
    std::string error;
    EXPECT_FALSE(Vela::Fbx::LoadDocument("/nonexistent/folder/model.fbx", document, error));
    // The message must name the file so a caller can tell which load failed.
    EXPECT_NE(error.find("model.fbx"), std::string::npos);
}

TEST(DocumentFixtures, OtherToolsFilesParseOrAreRefusedCleanly)
{
    // Files made by other tools are read from a system folder when one is installed; without it
    // the test is skipped, not failed.
    const std::filesystem::path folder = "/usr/share/assimp/models/FBX";
    if (!std::filesystem::exists(folder))
        GTEST_SKIP() << "assimp test models are not installed";
    size_t parsedCount = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    {
        std::string extension = entry.path().extension().string();
        // Lower-casing the extension lets ".FBX" files count too.
        std::transform(extension.begin(), extension.end(), extension.begin(), [](char aChar) { return static_cast<char>(std::tolower(aChar)); });
        if (extension != ".fbx")
            continue;
        Document document;
        std::string error;
        if (Vela::Fbx::LoadDocument(entry.path(), document, error))
            ++parsedCount;
        else
            std::printf("refused %s\n", error.c_str());
    }
    EXPECT_GT(parsedCount, 10u);
}
