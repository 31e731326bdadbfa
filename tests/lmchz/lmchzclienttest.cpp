#include <QJsonArray>
#include <QJsonDocument>

#include "lmchz/lmchzclient.h"
#include "tests/doubles/logwatch.h"
#include "tests/doubles/printers.h"
#include "tests/doubles/scriptedclient.h"
#include "tests/doubles/settings.h"
#include <gmock/gmock.h>
#include <orvex/activitynotifier.h>
#include <orvex/eactivitylistener.h>
#include <orvex/events.h>

namespace {

/// A client of one module, called as its owner calls it.
class LocalModule : public testing::Test
{
protected:
    void answer(const char* method, const http::Response& response)
    {
        http.script(QStringLiteral("m/p/api/v2/") + method,
                    {[response](const SentRequest&) { return response; }});
    }

    /// What the cashier was shown since the last call, as "<id>|<text id>|<text>".
    QStringList shown() { return std::exchange(notices, {}); }

    Settings settings{{"LMCHZ:enable", "true"},       {"LMCHZ:token", "key"},
                      {"LMCHZ:url", "http://m/p"},    {"LMCHZ:user", "user"},
                      {"LMCHZ:password", "password"}, {"LMCHZ:timeout", "2"},
                      {"LMCHZ 2:enable", "true"},     {"LMCHZ 2:token", "key-2"},
                      {"LMCHZ 2:url", "http://m2"},   {"LMCHZ 3:token", "off"}};
    ScriptedClient http;
    LogWatch log;
    QStringList notices;
    const ActivityNotifier::Registration cashier = Singleton<ActivityNotifier>::instance()->addTriggerBefore(
        EActivityListener::ErrorNotification, [this](const Event& event) {
            const events::ErrorNotification notice(event);
            const tr::Tr text = notice.notification();
            notices << QStringList{notice.id(), text.id(), text.ru()}.join('|');
        });
    LmchzClient client;
};

TEST_F(LocalModule, ThatIsNotReadyLeavesTheOnlineResultAsItIs)
{
    CheckMarkingCodesResult online;
    online.passedCodes = {MarkingCode("A")};
    for (const char* status : {"initialization", "sync_error", "not_configured", "Ready", ""}) {
        answer("status", reply(200, {{"status", status}}));
        EXPECT_EQ(client.checkMarkingCodes(online, online.passedCodes, "key"), online) << status;
        EXPECT_EQ(log.take().last(), "warn Проверка через ЛМЧЗ недоступна");
    }
}

TEST_F(LocalModule, IsBroughtIntoTheConfiguredStateOnEvent96)
{
    struct Case
    {
        const char* maintain;
        const char* greyList;  // setting enableGreyList, null for none
        const char* status;
        const char* method;  // that is called, empty for none
        http::Response response;
        QStringList notices;
    };
    const auto refused = [](int status, int code) {
        return reply(status, code == 0 ? QJsonObject() : QJsonObject{{"errorCode", code}});
    };
    const QString init = "|Ошибка инициализации ЛМЧЗ", grey = "|Ошибка настройки серого списка GTIN";
    const QString unsupported =
        "Lmchz|lmchzGreyListInvalidOperation|Серые списки GTIN временно не поддерживаются";
    const Case cases[] = {
        {"true", nullptr, "not_configured", "init", reply(200), {}},
        {"true", "false", "not_configured", "init", reply(200), {}},
        {"true", nullptr, "not_configured", "init", refused(500, 17), {"Lmchz|lmchzInitError17" + init}},
        {"true", nullptr, "not_configured", "init", refused(403, 0), {"Lmchz|lmchzInitError" + init}},
        {"true", "true", "ready", "greyList", reply(200), {}},
        {"true", "false", "ready", "greyList", reply(200), {}},
        {"true", "true", "ready", "greyList", refused(400, 5), {unsupported}},
        {"true", "true", "ready", "greyList", refused(500, 5), {"Lmchz|lmchzGreyListError5" + grey}},
        {"true", "true", "ready", "greyList", cutOff(), {"Lmchz|lmchzGreyListError" + grey}},
        {"true", nullptr, "ready", "", {}, {}},
        {"true", nullptr, "sync_error", "", {}, {}},
        {"false", "true", "not_configured", "", {}, {}},
    };
    for (const Case& c : cases) {
        Singleton<Config>::instance()->clear();
        for (const auto& [key, value] : {std::pair{"enable", "true"},
                                         {"token", "key"},
                                         {"url", "http://m/p"},
                                         {"maintain", c.maintain},
                                         {"enableGreyList", c.greyList}}) {
            if (value != nullptr) {
                settings.set(QString("LMCHZ:") + key, value);
            }
        }
        const LmchzClient maintaining;
        answer("status", reply(200, {{"status", c.status}}));
        answer("init", c.response);
        answer("greyList", c.response);
        Singleton<ActivityNotifier>::instance()->sendEvent(Event(EActivityListener::LocalModulesSetUp));

        QJsonObject body{{"token", "key"}};
        if (c.greyList != nullptr) {
            body.insert("enableGreyList", qstrcmp(c.greyList, "true") == 0);
        }
        QString called;
        for (const SentRequest& sent : http.take()) {
            const QString method = sent.url.path().section('/', -1);
            EXPECT_EQ(sent.method, method == "status" ? "GET" : "POST");
            EXPECT_TRUE(method == "status" || method == c.method) << method.toStdString();
            EXPECT_TRUE(method == "status" || QJsonDocument::fromJson(sent.body).object() == body);
            called = method;
        }
        EXPECT_EQ(called, *c.method != '\0' ? c.method : c.maintain == QLatin1String("true") ? "status" : "");
        EXPECT_EQ(shown(), c.notices);
    }
}

TEST_F(LocalModule, IsAskedForTheIdentityOfCodesByItsTokenAndUser)
{
    answer("status", reply(200, {{"status", "ready"}}));
    const MarkingCode milk("0104600439931256215Qbag!\x1D"
                           "93Zjqw");
    (void)client.checkMarkingCodes({}, {milk}, "key");
    const auto sent = http.take();
    ASSERT_EQ(sent.size(), 2U);
    EXPECT_EQ(sent[0].url, QUrl("http://m/p/api/v2/status"));
    EXPECT_EQ(sent[1].body, R"({"cis_list":[{"cis":"0104600439931256215Qbag!"}]})");
    EXPECT_EQ(sent[1].headers.value("Authorization"), "Basic dXNlcjpwYXNzd29yZA==");
    EXPECT_EQ(sent[1].timeout, std::chrono::seconds(2));

    EXPECT_EQ(client.getStatus("off"), int(LmchzStatus::Unknown)) << "a section that is not enabled";
    EXPECT_EQ(client.getStatus("another"), int(LmchzStatus::Unknown));
    EXPECT_EQ(log.take().last(), "error Токен для проверки товара в ЛМЧЗ не найден");
    EXPECT_TRUE(http.take().empty());
    client.getStatus("key-2");
    EXPECT_EQ(http.take().at(0).url, QUrl("http://m2/api/v2/status"));
    client.toggleGreyListByToken("another", false);
    EXPECT_EQ(http.take().at(0).body, R"({"enableGreyList":false,"token":"another"})");
    EXPECT_EQ(log.take().last(), "error Ошибка настройки серого списка GTIN");
    EXPECT_EQ(shown(), QStringList("Lmchz|lmchzGreyListError|Ошибка настройки серого списка GTIN"));
}

TEST_F(LocalModule, SaysOfTheRequestedCodesWhatItLastSaid)
{
    const MarkingCode a("A"), b("B");
    const QJsonObject passes{{"cis", "A"}}, fails{{"cis", "A"}, {"isBlocked", true}}, other{{"cis", "B"}};
    const std::tuple<QJsonArray, QList<MarkingCode>, QList<MarkingCode>> cases[] = {
        {{other}, {b}, {}},
        {{passes, other, passes, other}, {a, b, a}, {}},
        {{passes, other, fails}, {a, b, a}, {a}},
        {{passes, QJsonObject{{"cis", "C"}, {"isBlocked", true}}, QJsonObject{{"cis", "D"}}}, {a, a}, {}},
        {{}, {}, {}}};
    answer("status", reply(200, {{"status", "ready"}}));
    for (const auto& [entries, passed, failed] : cases) {
        QJsonArray results;
        for (const QJsonValue entry : entries) {
            results.append(QJsonObject{{"codes", QJsonArray{entry}}});
        }
        answer("cis/outCheck", reply(200, {{"results", results}}));
        const auto result = client.checkMarkingCodes({}, {a, b, a}, "key");
        EXPECT_EQ(result.passedCodes, passed);
        EXPECT_EQ(result.failedCodes.keys(), failed);
        EXPECT_EQ(result.isSuccess(), failed.isEmpty());
    }
}

TEST_F(LocalModule, WithAResultForEveryCodeIsReadInLinearTime)
{
    constexpr int codes = 20'000;
    QList<MarkingCode> asked;
    QJsonArray results;
    for (int i = 0; i < codes; ++i) {
        asked.append(MarkingCode("code " + QString::number(i)));
        const QJsonObject entry{{"cis", asked.last().toString()}, {"isBlocked", i % 2 == 0}};
        results.append(QJsonObject{{"codes", QJsonArray{entry}}});
    }
    answer("status", reply(200, {{"status", "ready"}}));
    answer("cis/outCheck", reply(200, {{"results", results}}));
    const auto result = client.checkMarkingCodes({}, asked, "key");  // minutes when it grows with the square
    EXPECT_EQ(result.passedCodes.size(), codes / 2);
    EXPECT_EQ(result.failedCodes.size(), codes / 2);
}

}  // namespace
