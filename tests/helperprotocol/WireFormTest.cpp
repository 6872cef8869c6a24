/*
 * Pins down the JSON that the two sides of the helper protocol exchange, so that a change to the
 * coding which would break the other side fails here. Values go through HelperCoding in both
 * directions and are compared with literal wire text, first for requests and responses, then for
 * the envelope and the notices. Later tests mark out what the decoder forgives and what it
 * refuses, with part of the message where the wording matters. Most of the cases sit in tables, so
 * a new request or response needs a row there.
 */
#include <gtest/gtest.h>

#include "helperprotocol/HelperCoding.hpp"
#include "helperprotocol/HelperConstants.hpp"
#include "helperprotocol/HelperEnvelope.hpp"
#include "helperprotocol/HelperNotice.hpp"
#include "helperprotocol/HelperResponse.hpp"

namespace sorvane {
namespace {

using nlohmann::json;

// Why `bytes` is not a T; empty when it decodes.
template <class T> std::string decodingError(std::string_view bytes) {
    const auto decoded = HelperCoding::decode<T>(bytes);
    // The decoder reports failure as a returned text and not by throwing, so an empty result here
    // can only mean success or an error without words; callers treat both as a failed refusal.
    return decoded ? std::string() : decoded.error();
}

// Encodes the value and decodes the literal separately, so a mistake made the same way in both
// directions cannot cancel itself out. A failed ASSERT leaves only this helper, and the caller's
// loop goes on with its next case.
template <class T> void expectWireForm(const T& value, std::string_view wire) {
    const std::string encoded = HelperCoding::encode(value);
    // Zero bytes are how encode() reports failure, and parsing them as JSON would throw.
    ASSERT_FALSE(encoded.empty());
    // Both sides are parsed first, so member order and white space do not count, but a missing or
    // extra member does.
    EXPECT_EQ(json::parse(encoded), json::parse(wire)) << encoded;
    const auto decoded = HelperCoding::decode<T>(wire);
    ASSERT_TRUE(decoded) << wire << ": " << decoded.error();
    EXPECT_EQ(*decoded, value) << wire;
}

TEST(HelperWireForm, EveryRequestBothWays) {
    // A request is an object with one member, named after the case, whose value holds the
    // arguments; a case without arguments still has an empty object. The path with "é" checks that
    // text beyond ASCII passes unharmed, and the empty list that it is written as [] and not left
    // out.
    const std::vector<std::pair<HelperRequest, std::string_view>> cases{
        {HelperRequest::ping(), R"({"ping":{}})"},
        {HelperRequest::removeItems({"/Library/Caches/a", "/var/log/é b"}, true),
         R"({"removeItems":{"paths":["/Library/Caches/a","/var/log/é b"],"dryRun":true}})"},
        {HelperRequest::removeItems({}, false), R"({"removeItems":{"paths":[],"dryRun":false}})"},
        {HelperRequest::flushDNSCache(), R"({"flushDNSCache":{}})"},
        {HelperRequest::reindexSpotlight(), R"({"reindexSpotlight":{}})"},
        {HelperRequest::runPeriodicScripts(), R"({"runPeriodicScripts":{}})"},
        {HelperRequest::thinLocalSnapshots(), R"({"thinLocalSnapshots":{}})"},
        {HelperRequest::purgeMemory(), R"({"purgeMemory":{}})"},
        {HelperRequest::removeLaunchItem("/Library/LaunchDaemons/x.plist", false),
         R"({"removeLaunchItem":{"plistPath":"/Library/LaunchDaemons/x.plist","dryRun":false}})"},
        {HelperRequest::readDriveHealth(), R"({"readDriveHealth":{}})"},
    };
    // One less because removeItems has two rows: ten rows for nine kinds. A kind added without a
    // row makes this fail.
    ASSERT_EQ(cases.size() - 1, allCases<HelperRequest::Kind>().size());
    for (const auto& [request, wire] : cases) expectWireForm(request, wire);
}

TEST(HelperWireForm, EveryResponseAndFailureBothWays) {
    // A payload without a name goes under "_0", so a failure nests twice: "failure", "_0", then
    // its own case. Optional members that are not set, such as an item's reason or a drive's
    // model, are left out and not written as null. The extremes show that no width is lost: the
    // exit code is the lowest 32-bit number, written as a subtraction because 2147483648 does not
    // fit an int, and powerCycles is 2^64 - 1, which a signed or floating-point path would spoil.
    const std::vector<std::pair<HelperResponse, std::string_view>> cases{
        {HelperResponse::pong(2), R"({"pong":{"version":2}})"},
        {HelperResponse::items({}), R"({"items":{"_0":[]}})"},
        {HelperResponse::items(
             {{"/Library/Caches/a", true, 4096, std::nullopt}, {"/Library/Logs/b", false, -1, "protected"}}),
         R"({"items":{"_0":[{"path":"/Library/Caches/a","removed":true,"freedBytes":4096},
                            {"path":"/Library/Logs/b","removed":false,"freedBytes":-1,"reason":"protected"}]}})"},
        {HelperResponse::taskFinished(-2147483647 - 1, "out\nerr"),
         R"({"taskFinished":{"exitCode":-2147483648,"output":"out\nerr"}})"},
        {HelperResponse::failure(HelperFailure::versionMismatch(2, 1)),
         R"({"failure":{"_0":{"versionMismatch":{"helper":2,"client":1}}}})"},
        {HelperResponse::failure(HelperFailure::malformedRequest()),
         R"({"failure":{"_0":{"malformedRequest":{}}}})"},
        {HelperResponse::failure(HelperFailure::notAllowed("not a launch item")),
         R"({"failure":{"_0":{"notAllowed":{"_0":"not a launch item"}}}})"},
        {HelperResponse::failure(HelperFailure::commandFailed("x")),
         R"({"failure":{"_0":{"commandFailed":{"_0":"x"}}}})"},
        {HelperResponse::failure(HelperFailure::notAuthorized("the system's policy refuses it")),
         R"({"failure":{"_0":{"notAuthorized":{"_0":"the system's policy refuses it","reason":"policy"}}}})"},
        {HelperResponse::failure(HelperFailure::notAuthorized("the approval was dismissed",
                                                              HelperFailure::NotAuthorized::Reason::dismissed)),
         R"({"failure":{"_0":{"notAuthorized":{"_0":"the approval was dismissed","reason":"dismissed"}}}})"},
        {HelperResponse::driveHealth({.criticalWarning = 255,
                                      .temperatureCelsius = 37,
                                      .availableSpare = 100,
                                      .availableSpareThreshold = 10,
                                      .percentageUsed = 255,
                                      .powerCycles = 18446744073709551615U,
                                      .powerOnHours = 1234,
                                      .unsafeShutdowns = 2,
                                      .mediaErrors = 0,
                                      .model = "Fixture NVMe"}),
         R"({"driveHealth":{"_0":{"criticalWarning":255,"temperatureCelsius":37,"availableSpare":100,
             "availableSpareThreshold":10,"percentageUsed":255,"powerCycles":18446744073709551615,
             "powerOnHours":1234,"unsafeShutdowns":2,"mediaErrors":0,"model":"Fixture NVMe"}}})"},
        {HelperResponse::driveHealth({}),
         R"({"driveHealth":{"_0":{"criticalWarning":0,"temperatureCelsius":0,"availableSpare":0,
             "availableSpareThreshold":0,"percentageUsed":0,"powerCycles":0,"powerOnHours":0,
             "unsafeShutdowns":0,"mediaErrors":0}}})"},
    };
    for (const auto& [response, wire] : cases) expectWireForm(response, wire);
}

TEST(HelperWireForm, EnvelopeCarriesVersionAndRequest) {
    const std::string encoded = HelperCoding::encode(HelperEnvelope{2, HelperRequest::flushDNSCache()});
    // The notices flag is off here and must not appear on the wire at all.
    EXPECT_EQ(json::parse(encoded), json::parse(R"({"version":2,"request":{"flushDNSCache":{}}})"));
    const auto decoded =
        HelperCoding::decode<HelperEnvelope>(R"({"request":{"purgeMemory":{}},"version":1,"x":0})");
    // The members come in another order and "x" is unknown, yet this decodes. Version 1 is
    // accepted as well: decoding only reports the version, and judging it is left to the caller.
    ASSERT_TRUE(decoded) << decoded.error();
    EXPECT_EQ(decoded->version, 1);
    EXPECT_EQ(decoded->request, HelperRequest::purgeMemory());
    // A missing flag reads as false.
    EXPECT_FALSE(decoded->notices);
    // A client that reads notices says so; one that does not gets the one reply only.
    EXPECT_EQ(json::parse(HelperCoding::encode(HelperEnvelope{2, HelperRequest::ping(), true})),
              json::parse(R"({"version":2,"request":{"ping":{}},"notices":true})"));
    EXPECT_TRUE(HelperCoding::decode<HelperEnvelope>(R"({"version":2,"request":{"ping":{}},"notices":true})")
                    .value()
                    .notices);
}

TEST(HelperWireForm, NoticesAreToldFromReplies) {
    for (const auto notice : {HelperNotice::waitingForApproval, HelperNotice::approved})
        EXPECT_EQ(HelperNotices::decode(HelperNotices::encode(notice)), notice);
    EXPECT_EQ(HelperNotices::encode(HelperNotice::waitingForApproval), R"({"notice":"waitingForApproval"})");
    // Each of these must give no notice and no error, so a reader can try this first and then take
    // the bytes as a reply. A known notice beside another member is refused too: the object may
    // hold the notice and nothing else.
    for (const std::string_view other : {R"({"pong":{"version":2}})", R"({"notice":"other"})",
                                         R"({"notice":"approved","pong":{}})", "not json", ""})
        EXPECT_EQ(HelperNotices::decode(other), std::nullopt) << other;
    // A helper of the first protocol gave no reason: the policy's refusal, the plainest.
    EXPECT_EQ(HelperCoding::decode<HelperFailure>(R"({"notAuthorized":{"_0":"no"}})").value(),
              HelperFailure::notAuthorized("no", HelperFailure::NotAuthorized::Reason::policy));
    // A missing reason has a default, but one that is present and unknown is an error and does not
    // fall back to it.
    EXPECT_FALSE(HelperCoding::decode<HelperFailure>(R"({"notAuthorized":{"_0":"no","reason":"maybe"}})"));
}

TEST(HelperWireForm, LenientWhereTheFormAllows) {
    // Members that name no case, extra payload members and a null reason are ignored.
    EXPECT_EQ(HelperCoding::decode<HelperRequest>(R"({"ping":{"extra":1},"other":true})").value(),
              HelperRequest::ping());
    // A null reason means the same as a missing one when read, though encoding writes neither.
    EXPECT_EQ(HelperCoding::decode<ItemResult>(R"({"path":"p","removed":false,"freedBytes":0,"reason":null})")
                  .value(),
              (ItemResult{"p", false, 0, std::nullopt}));
    // A number with a fraction of zero counts as whole, so 2.0 is 2, while 2.5 is refused in the
    // failures below.
    EXPECT_EQ(HelperCoding::decode<HelperResponse>(R"({"pong":{"version":2.0}})").value(),
              HelperResponse::pong(2));
    // This is 2^63 - 1, the largest signed 64-bit value; one more is refused below.
    EXPECT_EQ(HelperCoding::decode<HelperResponse>(R"({"pong":{"version":9223372036854775807}})").value(),
              HelperResponse::pong(9223372036854775807));
}

// Each row breaks one rule of the form, and the decoder has to answer with an error instead of a
// value filled with defaults.
TEST(HelperWireForm, DecodingFailures) {
    // Only members that name a known case are counted. Two such members give this message, and so
    // does none, as in {} or in "Ping", whose capital letter makes it a different name.
    const std::string wrongCount = "Invalid number of keys found, expected one.";
    struct Case {
        std::string_view bytes;
        std::string_view type; // "request", "response" or "envelope"
        std::string expected;  // part of the description; empty: any
    };
    // The rows go by kind of fault: the wrong number of cases, a payload that is no object, then
    // missing members, wrong types and numbers out of range. No type is converted, so 1 is not
    // true and "2" is not 2. Range errors name the type: 2147483648 is one above the top of Int32,
    // 256 one above UInt8, and -1 is below UInt64. The last row is an ordinary string and not a
    // raw one, because \xff must become a real byte, which is not valid UTF-8.
    const std::vector<Case> cases{
        {R"({"ping":{},"purgeMemory":{}})", "request", wrongCount},
        {R"({})", "request", wrongCount},
        {R"({"Ping":{}})", "request", wrongCount},
        {R"({"ping":null})", "request", ""},
        {R"({"ping":true})", "request", ""},
        {R"({"ping":3})", "request", ""},
        {R"({"ping":[]})", "request", ""},
        {R"(["ping"])", "request", ""},
        {R"({"removeItems":{"paths":["a"]}})", "request", "dryRun"},
        {R"({"removeItems":{"paths":"a","dryRun":true}})", "request", ""},
        {R"({"removeItems":{"paths":["a",1],"dryRun":true}})", "request", ""},
        {R"({"removeItems":{"paths":["a"],"dryRun":1}})", "request", ""},
        {R"({"removeLaunchItem":{"plistPath":null,"dryRun":true}})", "request", ""},
        {R"({"version":2})", "envelope", "request"},
        {R"({"request":{"ping":{}}})", "envelope", "version"},
        {R"({"version":"2","request":{"ping":{}}})", "envelope", ""},
        {R"({"version":2.5,"request":{"ping":{}}})", "envelope", ""},
        {R"({"version":9223372036854775808,"request":{"ping":{}}})", "envelope", ""},
        {R"({"version":-9223372036854775809,"request":{"ping":{}}})", "envelope", ""},
        {R"({"taskFinished":{"exitCode":2147483648,"output":""}})", "response", "Int32"},
        {R"({"taskFinished":{"exitCode":-2147483649,"output":""}})", "response", "Int32"},
        {R"({"taskFinished":{"exitCode":0}})", "response", "output"},
        {R"({"items":{"_0":[{"path":"p","removed":true,"freedBytes":1.5}]}})", "response", ""},
        {R"({"items":{"_0":[{"path":"p","removed":true,"freedBytes":1,"reason":7}]}})", "response", ""},
        {R"({"items":{"_0":[{"path":"p","freedBytes":1}]}})", "response", "removed"},
        {R"({"items":{"_0":{}}})", "response", ""},
        {R"({"items":{}})", "response", "_0"},
        {R"({"pong":{"version":2},"failure":{"_0":{"malformedRequest":{}}}})", "response", wrongCount},
        {R"({"failure":{"_0":{"notAllowed":{"_0":"a"},"commandFailed":{"_0":"b"}}}})", "response",
         wrongCount},
        {R"({"failure":{"_0":{"notAllowed":{}}}})", "response", "_0"},
        {R"({"failure":{"_0":{"versionMismatch":{"helper":2}}}})", "response", "client"},
        {R"({"driveHealth":{"_0":{"criticalWarning":256,"temperatureCelsius":0,"availableSpare":0,
             "availableSpareThreshold":0,"percentageUsed":0,"powerCycles":0,"powerOnHours":0,
             "unsafeShutdowns":0,"mediaErrors":0}}})",
         "response", "UInt8"},
        {R"({"driveHealth":{"_0":{"criticalWarning":0,"temperatureCelsius":0,"availableSpare":0,
             "availableSpareThreshold":0,"percentageUsed":0,"powerCycles":-1,"powerOnHours":0,
             "unsafeShutdowns":0,"mediaErrors":0}}})",
         "response", "UInt64"},
        {R"({"driveHealth":{"_0":{"criticalWarning":0}}})", "response", "temperatureCelsius"},
        {"", "response", ""},
        {"not json", "response", ""},
        {"{\"failure\":{\"_0\":{\"notAllowed\":{\"_0\":\"\xff\"}}}}", "response", ""},
    };
    for (const auto& c : cases) {
        std::string error;
        if (c.type == "request") error = decodingError<HelperRequest>(c.bytes);
        if (c.type == "response") error = decodingError<HelperResponse>(c.bytes);
        if (c.type == "envelope") error = decodingError<HelperEnvelope>(c.bytes);
        // Needed apart from the next check: searching for an empty text finds it at position 0, so
        // rows that expect any message would pass there even if the bytes had decoded.
        EXPECT_FALSE(error.empty()) << c.bytes << " decoded as a " << c.type;
        EXPECT_NE(error.find(c.expected), std::string::npos) << c.bytes << ": " << error;
    }
    // The table looks only for a part of the text, so this compares the whole message once.
    EXPECT_EQ(HelperCoding::decode<HelperRequest>("{}").error(),
              "Invalid number of keys found, expected one.");
}

// The byte 0xff occurs nowhere in valid UTF-8, so this path cannot be written as JSON. The encoder
// gives nothing at all instead of replacing the byte, since a path altered on the way would name
// another file. Callers can test for an empty result because no JSON text has zero length.
TEST(HelperWireForm, UnencodableTextBecomesZeroBytes) {
    EXPECT_EQ(HelperCoding::encode(HelperEnvelope{2, HelperRequest::removeItems({"/var/cache/\xff"}, false)}),
              "");
}

TEST(HelperConstants, TieBothProgramsTogether) {
    EXPECT_TRUE(HelperConstants::machServiceName.ends_with(".helper"));
    EXPECT_EQ(HelperConstants::plistName, std::string(HelperConstants::machServiceName) + ".plist");
    // Written out as a number so that raising the version is a deliberate change here too.
    EXPECT_EQ(HelperConstants::protocolVersion, 2);
    const auto& ids = HelperConstants::allowedClientIdentifiers;
    // Without a team only the identifiers are required, either of the two.
    EXPECT_EQ(HelperConstants::clientRequirement(std::nullopt),
              "(identifier \"" + std::string(ids[0]) + "\" or identifier \"" + std::string(ids[1]) + "\")");
    // The parentheses matter once a team is given: "and" binds tighter than "or", so without them
    // the certificate conditions would apply to the second identifier alone.
    EXPECT_EQ(HelperConstants::clientRequirement("T"),
              "(identifier \"" + std::string(ids[0]) + "\" or identifier \"" + std::string(ids[1]) +
                  "\") and anchor apple generic and certificate leaf[subject.OU] = \"T\"");
}

} // namespace
} // namespace sorvane
