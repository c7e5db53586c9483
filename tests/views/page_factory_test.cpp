// The pages that views host: a blank page until a real one is registered, and the registered
// one after.
#include <gtest/gtest.h>

#include "support/widget_test_app.h"
#include "views/pages/bump_cal_page.h"
#include "views/pages/datalog_page.h"
#include "views/pages/events_page.h"
#include "views/pages/live_readings_page.h"
#include "views/pages/page_factory.h"
#include "views/pages/sensor_page.h"
#include "views/pages/user_gas_page.h"

namespace {

class CountingDatalogPage : public DatalogPage {
 public:
  using DatalogPage::DatalogPage;
  void FillTreeFiltered(int filter) override { lastFilter = filter; }
  int lastFilter = -1;
};

TEST(PageFactory, BlankPagesUntilARealOneIsRegistered) {
  TestApp();
  QWidget host;
  DatalogPage* blank = CreateDatalogPage(&host);
  ASSERT_NE(blank, nullptr);
  EXPECT_EQ(blank->parent(), &host);
  EXPECT_EQ(dynamic_cast<CountingDatalogPage*>(blank), nullptr);
  // The blank page keeps the view operation state, which the main window reads through it.
  blank->SetViewMode(3);
  EXPECT_EQ(blank->GetViewMode(), 3);
  for (QWidget* page : std::initializer_list<QWidget*>{CreateEventsPage(&host), CreateBumpCalPage(&host),
                                                        CreateLiveReadingsPage(&host), CreateUserGasPage(&host),
                                                        CreateSensorPage(&host)}) {
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->parent(), &host);
  }

  // Hosts ask whether a real page is registered before they give it a tab.
  EXPECT_TRUE(HasSensorPage());
  EXPECT_TRUE(HasUserGasPage());
  const auto registered = Pages().datalog;
  Pages().datalog = nullptr;
  EXPECT_FALSE(HasDatalogPage());
  Pages().datalog = [](QWidget* parent) -> DatalogPage* { return new CountingDatalogPage(parent); };
  EXPECT_TRUE(HasDatalogPage());
  DatalogPage* real = CreateDatalogPage(&host);
  Pages().datalog = registered;
  auto* counting = dynamic_cast<CountingDatalogPage*>(real);
  ASSERT_NE(counting, nullptr);
  real->FillTreeFiltered(2);
  EXPECT_EQ(counting->lastFilter, 2);
}

}  // namespace
