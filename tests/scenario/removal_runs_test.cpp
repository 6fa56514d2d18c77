// Removals that meet other products and files in use: a shared file counted
// by two products, a run with problems followed by a run that finishes, and an
// installation that must remove the earlier one first.
#include "installed_files.h"
#include "sample_product.h"
#include "tests/common/console_text.h"
#include "wine_process.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace scenario;

namespace {

// Both a finished removal and one with problems are expected to exit with 1, so the exit code
// cannot tell them apart; callers have to look in the returned output. EXPECT rather than ASSERT
// keeps that output available even when the code differs.
std::string remove_automatically(const SampleProduct& product)
{
    int exit_code = 0;
    std::string output =
        run_to_end(linux_path(product.install_dir() + "\\Uninstall.EXE"), {"/a", "/u:" + product.name}, &exit_code);
    EXPECT_EQ(exit_code, 1);
    return output;
}

// Keeps a file of the prefix in use until release().
class HeldFile {
public:
    // Waits until the probe reports "holding", so the file is really in use before the test starts
    // a removal. ASSERT cannot be used in a constructor, so a probe that fails to start is
    // recorded but does not stop the test.
    explicit HeldFile(const std::string& windows_path) : holder_(QV_HOLD_PROBE, {windows_path})
    {
        EXPECT_TRUE(holder_.wait_for("holding")) << holder_.output();
    }
    // Waits for the probe to end after the reply, so the file is free again once this returns.
    // Call it before a run that is meant to succeed in deleting the file.
    void release()
    {
        holder_.reply("x");
        EXPECT_EQ(holder_.wait_exit(), 0);
    }

private:
    WineProcess holder_;
};

TEST(SharedFile, CountsGoOneTwoOneAndTheFileGoesWithTheLastProduct)
{
    // Two tags with one maker tag: the products differ in name but must agree on the shared file,
    // which the assertion below checks before any count is read.
    SampleProduct first("share-first", "share");
    SampleProduct second("share-second", "share");
    ASSERT_EQ(first.shared_file(), second.shared_file());
    const std::string shared = linux_path(first.shared_file());
    install_automatically(first);
    EXPECT_EQ(shared_count(first.shared_file()), 1);
    install_automatically(second);
    EXPECT_EQ(shared_count(first.shared_file()), 2);

    // The count drops from 2 to 1, so the file has to stay for the second product.
    std::string output = remove_automatically(first);
    EXPECT_NE(output.find("has successfully been uninstalled."), std::string::npos) << output;
    EXPECT_EQ(shared_count(first.shared_file()), 1);
    EXPECT_TRUE(path_exists(shared));

    // The last user is asked about the file outside automatic mode.
    WineProcess removal(linux_path(second.install_dir() + "\\Uninstall.EXE"), {"/u:" + second.name});
    ASSERT_TRUE(removal.wait_for("Do you wish to proceed? (Y/N) ")) << removal.output();
    removal.reply("y");
    // The question comes only now, because this removal takes the last count away. In the
    // automatic removal above the file was still counted by the other product.
    ASSERT_TRUE(removal.wait_for(as_console_text("\r\nThe following shared file is no longer used:\r\n" +
                                                 second.shared_file() + "\r\nDo you want to delete this file? (Y/N) ")))
        << removal.output();
    removal.reply("y");
    ASSERT_TRUE(removal.wait_for("Press any key to exit.")) << removal.output();
    removal.reply("x");
    EXPECT_EQ(removal.wait_exit(), 1);
    // shared_count gives -1 for a missing value, so this checks that the entry itself is gone and
    // not merely down to 0.
    EXPECT_EQ(shared_count(first.shared_file()), -1);
    EXPECT_FALSE(path_exists(shared));
}

TEST(ProblemRun, AFileInUseStaysListedAndALaterRunFinishesWithoutRepeatingAnything)
{
    SampleProduct product("held", "held-share");
    // The second product is never removed here. It keeps the count at 1 after the first run, so a
    // second decrement for the same product would show up.
    SampleProduct other("held-other", "held-share");
    install_automatically(product);
    install_automatically(other);
    ASSERT_EQ(shared_count(product.shared_file()), 2);
    const std::string tool = product.install_dir() + "\\bin\\tool.exe";
    const std::string folder = linux_path(product.install_dir());

    // Taken only after both installations, as the tool has to be on disk before it can be held.
    HeldFile held(tool);
    std::string first_run = remove_automatically(product);
    EXPECT_NE(first_run.find(as_console_text("\r\n" + product.name + " could not be completely uninstalled.\r\n"
                                             "The following problems occurred:\r\n\r\nUnable to delete \"" + tool +
                                             "\"\r\n\r\nYou can attempt to complete the uninstallation at another "
                                             "time.\r\n")),
              std::string::npos)
        << first_run;
    // The pre-uninstall batch runs at the start of the first attempt, while the post-uninstall
    // batch is left for the run that finishes. The counts after the second run are the reverse, so
    // each batch runs once over both runs.
    EXPECT_EQ(count_of(first_run, "pre-uninstall ["), 1);
    EXPECT_EQ(count_of(first_run, "post-uninstall ["), 0);
    // Compared as a whole, not searched: the list must hold the one path that is left and no entry
    // that was already dealt with.
    EXPECT_EQ(read_file(folder + "/Uninstall.DAT"), tool + "\r\n");
    EXPECT_FALSE(path_exists(folder + "/Install.LOG"));
    // The uninstall key has to outlive a run with problems, or the product would no longer be
    // registered for the second attempt.
    EXPECT_NE(reg_export(product.uninstall_key()), "");
    EXPECT_EQ(shared_count(product.shared_file()), 1);
    EXPECT_TRUE(path_exists(folder + "/Uninstall.EXE")) << "no self-removal after problems";
    held.release();

    std::string second_run = remove_automatically(product);
    EXPECT_NE(second_run.find(as_console_text("Deleted " + tool + "\r\n")), std::string::npos) << second_run;
    EXPECT_NE(second_run.find("has successfully been uninstalled."), std::string::npos) << second_run;
    EXPECT_EQ(count_of(second_run, "pre-uninstall ["), 0);
    EXPECT_EQ(count_of(second_run, "post-uninstall ["), 1);
    EXPECT_EQ(shared_count(product.shared_file()), 1) << "taken down twice for one product";
    EXPECT_TRUE(path_exists(linux_path(product.shared_file())));
    EXPECT_EQ(reg_export(product.uninstall_key()), "");
    // Polled rather than checked at once, because the folder and the helper batch may go only
    // after the uninstaller's own process has ended.
    EXPECT_TRUE(wait_until_gone(folder));
    EXPECT_TRUE(wait_until_gone(linux_path("C:\\delunins.bat")));
}

TEST(UninstallFirst, TheEarlierInstallationGoesWithoutQuestionsOrItsFailureIsLoggedThere)
{
    SampleProduct product("first-out");
    SampleOptions options;
    // build() puts this text into the [flags] table of the manifest as it stands, so it has to be
    // a TOML line.
    options.flags = "uninstall_first = true";
    const std::string setup = product.build(options);
    const std::string log = linux_path(product.install_dir() + "\\Install.LOG");
    int exit_code = 0;
    // The exit code is not checked here; the log on disk is the proof that there is an earlier
    // installation for the next run to remove.
    run_to_end(setup, {"/a"}, &exit_code);
    ASSERT_TRUE(path_exists(log));

    std::string again = run_to_end(setup, {"/a"}, &exit_code);
    EXPECT_NE(again.find(as_console_text(product.name + " has successfully been uninstalled.\r\n")),
              std::string::npos)
        << again;
    EXPECT_NE(again.find(as_console_text("Installation has been completed successfully.\n")), std::string::npos)
        << again;
    // The removal took the old log with it: one record of a new installation.
    std::string records = read_file(log);
    EXPECT_EQ(count_of(records, "Installation log for:"), 1) << records;
    EXPECT_NE(records.find("Install type: New\r\n"), std::string::npos) << records;
    // Removal and new installation together go from 1 to 0 and back to 1. Installing over the old
    // product without removing it would have left 2.
    EXPECT_EQ(shared_count(product.shared_file()), 1);

    // A removal that cannot finish: the installation stops and says why in the old folder.
    HeldFile held(product.install_dir() + "\\bin\\tool.exe");
    // The third run of the same installer now meets a tool it cannot delete. With /a nobody can be
    // asked whether to go on, so it has to stop by itself.
    std::string stopped = run_to_end(setup, {"/a"}, &exit_code);
    held.release();
    EXPECT_EQ(exit_code, 1);
    EXPECT_NE(stopped.find("could not be completely uninstalled."), std::string::npos) << stopped;
    // The absence of this line shows that the run ended before the new files were unpacked.
    EXPECT_EQ(stopped.find("Extracting files"), std::string::npos) << stopped;
    records = read_file(log);
    EXPECT_EQ(count_of(records, "Installation log for:"), 1) << records;
    EXPECT_NE(records.find("\r\n\r\nThe previous installation could not be uninstalled.\r\n\r\n"), std::string::npos)
        << records;
    EXPECT_NE(reg_export(product.uninstall_key()), "") << "still registered for a later removal";
}

// Answers the welcome, the licence and the read-me of the sample product.
void pass_the_opening_questions(WineProcess& setup)
{
    // Each reply is sent only after its prompt has been seen. A failed ASSERT leaves this helper
    // alone and not the test that called it.
    ASSERT_TRUE(setup.wait_for("on C:\\windows.\r\n")) << setup.output();
    setup.reply("y");
    ASSERT_TRUE(setup.wait_for("V) View the license agreement.")) << setup.output();
    setup.reply("y");
    ASSERT_TRUE(setup.wait_for("(Y/N)")) << setup.output();
    setup.reply("n");
}

// Declining the copy-over leads to removing the earlier installation first.
void choose_uninstall_first(WineProcess& setup, const SampleProduct& product)
{
    ASSERT_TRUE(setup.wait_for("is generally safe. (Y/N) ")) << setup.output();
    setup.reply("n");
    // The expected text begins with "No" because the program writes out the answer it was given
    // before it goes on.
    ASSERT_TRUE(setup.wait_for(as_console_text("No\n\nYou cannot install " + product.name +
                                               " twice.\r\n\r\nDo you want to uninstall it? (Y/N) ")))
        << setup.output();
    setup.reply("y");
    ASSERT_TRUE(setup.wait_for("This will uninstall " + product.name)) << setup.output();
    setup.reply("y");
    // This question depends on the product being the only one that counts the shared library. With
    // a second user of the file the removal would not ask, and this wait would fail.
    ASSERT_TRUE(setup.wait_for("Do you want to delete this file? (Y/N) ")) << setup.output();
    setup.reply("y");
}

TEST(UninstallFirst, DecliningTheCopyOverRemovesTheEarlierOneAndAFailureLetsTheUserStop)
{
    SampleProduct product("ask-out");
    install_automatically(product);
    // This is the installer that install_automatically already built in the product's folder, so
    // both runs below use the same one.
    const std::string setup_path = product.folder().path() + "/setup.exe";
    const std::string log = linux_path(product.install_dir() + "\\Install.LOG");

    {
        WineProcess setup(setup_path, {});
        pass_the_opening_questions(setup);
        choose_uninstall_first(setup, product);
        ASSERT_TRUE(setup.wait_for(product.name + " has successfully been uninstalled.")) << setup.output();
        // The sample product's post_install batch has two pause commands, and each waits for a
        // key. Changing that batch in SampleProduct::build means changing this number.
        for (int pause = 0; pause < 2; ++pause) {
            ASSERT_TRUE(setup.wait_for("Press any key to continue")) << setup.output();
            setup.reply("x");
        }
        ASSERT_TRUE(setup.wait_for("Press any key to exit this installation program.")) << setup.output();
        setup.reply("x");
        EXPECT_EQ(setup.wait_exit(), 1);
        std::string records = read_file(log);
        EXPECT_EQ(count_of(records, "Installation log for:"), 1) << records;
        EXPECT_NE(records.find("Install type: New\r\n"), std::string::npos) << records;
    }

    // Holds the tool that the run above has just installed anew.
    HeldFile held(product.install_dir() + "\\bin\\tool.exe");
    WineProcess setup(setup_path, {});
    pass_the_opening_questions(setup);
    choose_uninstall_first(setup, product);
    // Outside automatic mode a failed removal leads to a question, where the /a run of the test
    // above stops on its own.
    ASSERT_TRUE(setup.wait_for(as_console_text("\r\nThe previous installation could not be uninstalled.\r\n\r\n"
                                               "Are you sure you want to proceed with the installation? (Y/N) ")))
        << setup.output();
    // Declining ends with exit code 1, the same as the completed installation above, so the output
    // and the log have to show which of the two happened.
    setup.reply("n");
    EXPECT_EQ(setup.wait_exit(), 1);
    held.release();
    EXPECT_EQ(setup.output().find("Extracting files"), std::string::npos) << setup.output();
    std::string records = read_file(log);
    EXPECT_EQ(count_of(records, "Installation log for:"), 1) << records;
    EXPECT_NE(records.find("\r\n\r\nThe previous installation could not be uninstalled.\r\n\r\n"), std::string::npos)
        << records;
}

} // namespace
