// The twelve notifications reaching an observer's callbacks through the default centre.
#include <string>
#include <thread>
#include <vector>

#include <Poco/NotificationCenter.h>
#include <gtest/gtest.h>

#include "RuntimeFixture.h"
#include "runtime/MonitorObserver.h"
#include "exchange/Notifications.h"

using namespace lx::orvane;

namespace {

// Records each call as text, with the thread it came on.
class Recorder : public ApplicationObserver {
public:
    // The recorder keeps only a reference to the caller's vector, so the calls land in storage the
    // test owns and can still read after the observer list has destroyed the recorder.
    explicit Recorder(std::vector<std::string>& calls, bool* deleted = nullptr) : calls_(calls), deleted_(deleted) {}
    ~Recorder() override {
        if (deleted_) *deleted_ = true;
    }
    // Every callback overwrites this, so after a run it holds the thread of the last call only.
    std::thread::id lastThread;

    // Each override turns one callback into a tag and its arguments as text, so a whole run can be
    // compared with a single vector equality.
    void onMonitorInfoXMLChange(const char* s, const char* p) override { add("infoXml", s, p); }
    void onAssetInfoChange(const char* s, const char* p, const char* a) override { add("asset", s, p, a); }
    void onWillPreProcessExecute(const char* s, const char* p) override { add("willPre", s, p); }
    void onPreProcessExecute(const char* s, const char* p, int r) override { add("pre", s, p, std::to_string(r)); }
    void onWillPostProcessExecute(const char* s, const char* p) override { add("willPost", s, p); }
    // The result and the extra text share one field, joined by a comma: 0 and <MonitorInfo/> give
    // post(S1,P1,0,<MonitorInfo/>).
    void onPostProcessExecute(const char* s, const char* p, int r, const char* x) override {
        add("post", s, p, std::to_string(r) + "," + x);
    }
    // An empty message leaves extra empty, so add drops it and the entry reads cancel(S1,P1) with
    // no trailing comma.
    void onCancelExecute(const char* s, const char* p, const char* m) override { add("cancel", s, p, m); }
    void onMonitorColorModeChange(const char* s, const char* p, int m) override { add("mode", s, p, std::to_string(m)); }
    void onApplicationChangeProfile(const char* s, const char* p, const char* f, int a) override {
        add("profile", s, p, std::string(f) + "," + std::to_string(a));
    }
    void onProfileMatching(const char* s, const char* p, bool m) override { add("profileMatch", s, p, B(m)); }
    void onSignalMatching(const char* s, const char* p, bool a, bool b, bool c) override {
        add("signal", s, p, B(a) + B(b) + B(c));
    }
    void onInitialProcess() override { add("initial", "", ""); }

private:
    static std::string B(bool v) { return v ? "T" : "F"; }
    // Builds what(s,p) and adds a comma and extra only when extra is non-empty. The thread id is
    // stored before the text is appended.
    void add(const char* what, const char* s, const char* p, const std::string& extra = "") {
        lastThread = std::this_thread::get_id();
        calls_.push_back(std::string(what) + "(" + s + "," + p + (extra.empty() ? "" : "," + extra) + ")");
    }
    std::vector<std::string>& calls_;
    bool* deleted_;
};

// Poco's NotificationCenter runs every registered observer synchronously on the posting thread
// before postNotification returns, so results can be checked right after Post. The raw pointer
// passes into the centre's reference-counted pointer, which then owns it.
template <typename N>
void Post(N* notification) {
    Poco::NotificationCenter::defaultCenter().postNotification(notification);
}

// Posts one of each notification in the order kTwelveCalls lists them. The values probe edge
// cases: the lowest int32 result, an empty cancel message, a false match and mixed signal flags.
void PostAllTwelve() {
    Post(new MonitorInfoXMLChangeNotification("S1", "P1"));
    Post(new AssetInfoChangeNotification("S1", "P1", "<AssetInfo/>"));
    Post(new WillPreProcessExecuteNotification("S1", "P1"));
    // 0x80000000 converted to int32_t is -2147483648, which checks that the sign survives the trip
    // to the callback.
    Post(new PreProcessExecuteNotification("S1", "P1", static_cast<int32_t>(0x80000000u)));
    Post(new WillPostProcessExecuteNotification("S1", "P1"));
    Post(new PostProcessExecuteNotification("S1", "P1", 0, "<MonitorInfo/>"));
    Post(new CancelExecuteNotification("S1", "P1", ""));
    Post(new MonitorColorModeChangeNotification("S1", "P1", 3));
    Post(new ApplicationChangeProfileNotification("S1", "P1", "/icc/a.icc", 1));
    Post(new ProfileMatchingNotification("S1", "P1", false));
    Post(new SignalMatchingNotification("S1", "P1", true, false, true));
    Post(new InitialProcessNotification);
}

// Entry i is what the Recorder writes for the i-th post of PostAllTwelve. A lost, doubled or
// reordered notification breaks the equality.
const std::vector<std::string> kTwelveCalls = {
    "infoXml(S1,P1)",          "asset(S1,P1,<AssetInfo/>)", "willPre(S1,P1)",
    "pre(S1,P1,-2147483648)",  "willPost(S1,P1)",           "post(S1,P1,0,<MonitorInfo/>)",
    "cancel(S1,P1)",           "mode(S1,P1,3)",             "profile(S1,P1,/icc/a.icc,1)",
    "profileMatch(S1,P1,F)",   "signal(S1,P1,TFT)",         "initial(,)",
};

class RuntimeNotifications : public lxtest::RuntimeTest {
protected:
    // Observers are removed first, so the list is empty before the base fixture tears down, even
    // when a test stopped at a failed ASSERT.
    void TearDown() override {
        RemoveAllApplicationObservers(observers_);
        lxtest::RuntimeTest::TearDown();
    }
    MonitorObserverList observers_;
};

}  // namespace

TEST_F(RuntimeNotifications, EachReachesItsCallbackOnThePostingThreadInOrder) {
    std::vector<std::string> calls;
    auto* recorder = new Recorder(calls);
    ASSERT_TRUE(AddApplicationObserver(observers_, recorder));

    std::thread poster([] { PostAllTwelve(); });
    // The id is read before join, because a joined std::thread reports a default id that would
    // match no callback.
    std::thread::id posterId = poster.get_id();
    poster.join();
    EXPECT_EQ(calls, kTwelveCalls);
    // Equality with the poster's id shows that the callbacks ran on the posting thread and not on
    // a dispatch thread of their own.
    EXPECT_EQ(recorder->lastThread, posterId);
}

TEST_F(RuntimeNotifications, TwoObserversBothHearAndRemovalDeletes) {
    std::vector<std::string> first, second;
    bool firstDeleted = false, secondDeleted = false;
    auto* a = new Recorder(first, &firstDeleted);
    auto* b = new Recorder(second, &secondDeleted);
    AddApplicationObserver(observers_, a);
    AddApplicationObserver(observers_, b);
    Post(new MonitorColorModeChangeNotification("S", "P", 1));
    EXPECT_EQ(first, std::vector<std::string>{"mode(S,P,1)"});
    EXPECT_EQ(second, std::vector<std::string>{"mode(S,P,1)"});

    // Removal returns true and, as the next two checks require, deletes only the removed observer.
    EXPECT_TRUE(RemoveApplicationObserver(observers_, a));
    EXPECT_TRUE(firstDeleted);
    EXPECT_FALSE(secondDeleted);
    PostAllTwelve();
    EXPECT_EQ(first.size(), 1u);
    // The removed observer stays at its one entry, while the remaining one gains all twelve: 1 +
    // 12 = 13.
    EXPECT_EQ(second.size(), 13u);

    RemoveAllApplicationObservers(observers_);
    EXPECT_TRUE(secondDeleted);
    PostAllTwelve();
    EXPECT_EQ(second.size(), 13u);
}

TEST_F(RuntimeNotifications, RemovingAStrangerOrAddingTwiceChangesNothing) {
    std::vector<std::string> calls;
    bool deleted = false;
    auto* recorder = new Recorder(calls, &deleted);
    AddApplicationObserver(observers_, recorder);

    std::vector<std::string> unused;
    // This stack object is never added. Removing it must return false and leave it alone, since
    // deleting it would free stack memory.
    Recorder stranger(unused);
    EXPECT_FALSE(RemoveApplicationObserver(observers_, &stranger));
    // Adding the same pointer again is refused with a warning, and the list still holds one entry.
    EXPECT_FALSE(AddApplicationObserver(observers_, recorder));
    EXPECT_TRUE(Logged("[Warning]\t<Application> The observer has been added already."));
    EXPECT_EQ(observers_.size(), 1u);

    Post(new InitialProcessNotification);
    EXPECT_EQ(calls, std::vector<std::string>{"initial(,)"});  // once, not twice
    EXPECT_FALSE(deleted);
}

TEST_F(RuntimeNotifications, ANullObserverIsHeldButHearsNothing) {
    // A null observer is counted like any other, and posting all twelve must not call through it.
    EXPECT_TRUE(AddApplicationObserver(observers_, nullptr));
    EXPECT_NO_THROW(PostAllTwelve());
    EXPECT_TRUE(RemoveApplicationObserver(observers_, nullptr));
    EXPECT_TRUE(observers_.empty());
}

TEST_F(RuntimeNotifications, StringsAreCopiesThatOutliveNoCallback) {
    struct Keeper : Recorder {
        using Recorder::Recorder;
        const char* seen = nullptr;
        std::string copy;
        void onAssetInfoChange(const char* s, const char* p, const char* a) override {
            Recorder::onAssetInfoChange(s, p, a);
            seen = a;
            copy = a;
        }
    };
    std::vector<std::string> calls;
    auto* keeper = new Keeper(calls);
    AddApplicationObserver(observers_, keeper);
    // The AutoPtr keeps its own reference, so the notification and its assetInfo buffer still
    // exist after posting for the address comparison.
    Poco::AutoPtr<AssetInfoChangeNotification> notification(new AssetInfoChangeNotification("S", "P", "<A>1</A>"));
    Poco::NotificationCenter::defaultCenter().postNotification(notification);
    EXPECT_EQ(keeper->copy, "<A>1</A>");
    EXPECT_NE(keeper->seen, notification->assetInfo.value.c_str());  // not the notification's own buffer
}
