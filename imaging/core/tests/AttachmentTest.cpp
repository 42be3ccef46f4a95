/*
 * Tests of TQkAttachment, which gives a component one working bitmap drawn from one of several
 * sources: an empty bitmap of its own, a caller's TQkBitmap, a view, or a TImage's picture bitmap.
 * A view's own bitmap is used directly, while a view's legacy TBitmap is wrapped in a bitmap the
 * attachment owns. A holder component passes removal notices on to the attachment and records each
 * call of OnViewBitmapChange, and a test view returns whichever bitmaps a test sets. The tests
 * check the bitmap and ownership each attach gives, that only the current view's change handlers
 * reach the holder, and what is left when the view, image or holder is freed first.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "QkHeadlessUi.h"
#include "imaging/core/QkAttachment.h"
#include "platform/gfx/Bitmap.h"
#include "platform/ui/Image.h"

namespace {

// A component holding an attachment, as the imaging components do, that
// records what the view told it.
class TAttachmentHolder : public TComponent {
public:
    TAttachmentHolder() : TComponent(nullptr)
    {
        // Each call records its flag together with the bitmap the attachment still gives at that
        // moment. The freed-view test expects the flag to be true and the bitmap to still be the
        // view's.
        Attachment.OnViewBitmapChange = [this](bool destroying) {
            Changes.push_back(destroying);
            // Work on the view's bitmap may end before it goes.
            BitmapWhenTold = Attachment.Bitmap();
        };
    }

    TQkAttachment Attachment{this};
    std::vector<bool> Changes;
    TQkBitmap* BitmapWhenTold = nullptr;

protected:
    void Notification(TComponent* component, TOperation operation) override
    {
        TComponent::Notification(component, operation);
        // Hands removal notices to the attachment as well as to the base class; the freed-first
        // test needs this so the attachment lets go of a destroyed view or TImage.
        Attachment.Notification(component, operation);
    }
};

// A view with its own bitmap, a legacy bitmap, both or neither.
class TAttachmentTestView : public TQkView {
public:
    TAttachmentTestView() : TQkView(nullptr) {}
    // Runs while the derived overrides are still in place, before the TQkView base destructor.
    ~TAttachmentTestView() override { ReleaseBitmapChangeHandlers(); }

    TQkBitmap* GetImageBitmap() override { return Image; }
    TBitmap* GetLegacyBitmap() override { return Legacy; }

    TQkBitmap* Image = nullptr;
    TBitmap* Legacy = nullptr;
};

class AttachmentTest : public HeadlessUiTest {
protected:
    // The three bitmaps have different sizes (3x3, 6x5, 4x2), so a width or height check tells
    // which one is in use; a width of 4, for example, means the legacy bitmap.
    TAttachmentHolder holder;
    TQkAttachment& attachment = holder.Attachment;
    TQkBitmap mine{3, 3, qk24RGB};
    TQkBitmap viewBitmap{6, 5, qk24RGB};
    TBitmap legacy{4, 2, pf24bit};
};

TEST_F(AttachmentTest, EachKindGivesItsBitmapOwnedOrBorrowed)
{
    // Before any attach, the attachment already owns an empty bitmap of its own.
    ASSERT_NE(attachment.Bitmap(), nullptr);
    EXPECT_TRUE(attachment.OwnsBitmap());
    EXPECT_TRUE(attachment.Bitmap()->IsEmpty());

    attachment.AttachBitmap(&mine);
    EXPECT_EQ(attachment.Bitmap(), &mine);
    EXPECT_FALSE(attachment.OwnsBitmap());

    TAttachmentTestView view;
    view.Image = &viewBitmap;
    attachment.AttachView(&view);
    EXPECT_EQ(attachment.View(), &view);
    EXPECT_EQ(attachment.Bitmap(), &viewBitmap);
    EXPECT_FALSE(attachment.OwnsBitmap());
    EXPECT_EQ(attachment.LegacyBitmap(), nullptr);

    // A view in legacy mode is wrapped by a bitmap of our own.
    TAttachmentTestView legacyView;
    legacyView.Legacy = &legacy;
    attachment.AttachView(&legacyView);
    EXPECT_TRUE(attachment.OwnsBitmap());
    EXPECT_EQ(attachment.LegacyBitmap(), &legacy);
    EXPECT_EQ(attachment.Bitmap()->GetVclBitmap(), &legacy);
    EXPECT_EQ(attachment.Bitmap()->GetWidth(), 4);

    // The picture is sized 2x7 so that a height of 7 proves the wrapper sits on this TImage's
    // bitmap; attaching the image also clears the view.
    TImage image(nullptr);
    image.Picture()->Bitmap()->SetSize(2, 7);
    image.Picture()->Bitmap()->SetPixelFormat(pf24bit);
    attachment.AttachImage(&image);
    EXPECT_EQ(attachment.Image(), &image);
    EXPECT_EQ(attachment.View(), nullptr);
    EXPECT_TRUE(attachment.OwnsBitmap());
    EXPECT_EQ(attachment.Bitmap()->GetVclBitmap(), image.Picture()->Bitmap());
    EXPECT_EQ(attachment.Bitmap()->GetHeight(), 7);
    // The legacy view's bitmap is left as it was.
    EXPECT_EQ(legacy.Width(), 4);

    // Nil cannot let an attached view or TImage go; without them it works on none.
    attachment.AttachBitmap(nullptr);
    EXPECT_EQ(attachment.Image(), &image);
    attachment.AttachImage(nullptr);
    EXPECT_EQ(attachment.Image(), nullptr);
    EXPECT_TRUE(attachment.Bitmap()->IsEmpty());
    // Only with neither a view nor a TImage attached does nil leave no bitmap at all, and with it
    // no ownership.
    attachment.AttachBitmap(nullptr);
    EXPECT_EQ(attachment.Bitmap(), nullptr);
    EXPECT_FALSE(attachment.OwnsBitmap());
}

TEST_F(AttachmentTest, TheViewsBitmapChangesAreFollowed)
{
    TAttachmentTestView view;
    view.Legacy = &legacy;
    attachment.AttachView(&view);
    // After the view swaps its legacy bitmap and calls its handlers, the attachment re-wraps the
    // new one, which the width of 5 shows. Each such call reaches the holder with false.
    TBitmap second(5, 5, pf24bit);
    view.Legacy = &second;
    view.CallBitmapChangeHandlers();
    EXPECT_EQ(attachment.LegacyBitmap(), &second);
    EXPECT_EQ(attachment.Bitmap()->GetWidth(), 5);

    view.Image = &viewBitmap;
    view.CallBitmapChangeHandlers();
    EXPECT_EQ(attachment.Bitmap(), &viewBitmap);
    EXPECT_EQ(attachment.LegacyBitmap(), nullptr);
    EXPECT_EQ(holder.Changes, (std::vector<bool>{false, false}));

    // With neither bitmap the last one stays.
    view.Image = nullptr;
    view.Legacy = nullptr;
    view.CallBitmapChangeHandlers();
    EXPECT_EQ(attachment.Bitmap(), &viewBitmap);
}

TEST_F(AttachmentTest, ReattachingListensToTheNewViewOnly)
{
    TAttachmentTestView first;
    TAttachmentTestView second;
    first.Image = &viewBitmap;
    second.Image = &mine;
    attachment.AttachView(&first);
    // Attaching the same view twice must register only once, since one handler call gives one
    // recorded change.
    attachment.AttachView(&first);
    first.CallBitmapChangeHandlers();
    EXPECT_EQ(holder.Changes.size(), 1u);

    attachment.AttachView(&second);
    EXPECT_EQ(attachment.Bitmap(), &mine);
    first.CallBitmapChangeHandlers();
    EXPECT_EQ(holder.Changes.size(), 1u);
    second.CallBitmapChangeHandlers();
    EXPECT_EQ(holder.Changes.size(), 2u);

    TImage image(nullptr);
    attachment.AttachImage(&image);
    // Once a TImage is attached, the previous view's handler calls no longer reach the holder.
    second.CallBitmapChangeHandlers();
    EXPECT_EQ(holder.Changes.size(), 2u);
    attachment.AttachBitmap(&viewBitmap);
    EXPECT_EQ(attachment.Image(), nullptr);
    EXPECT_EQ(attachment.Bitmap(), &viewBitmap);

    // Nil lets go of everything for an empty bitmap of our own.
    attachment.AttachView(&second);
    // Letting go with nil also stops the handlers, so the count stays at 2.
    attachment.AttachView(nullptr);
    EXPECT_EQ(attachment.View(), nullptr);
    EXPECT_TRUE(attachment.OwnsBitmap());
    second.CallBitmapChangeHandlers();
    EXPECT_EQ(holder.Changes.size(), 2u);
}

TEST_F(AttachmentTest, AViewOrTImageFreedFirstLeavesAnEmptyBitmapOfOurOwn)
{
    auto view = std::make_unique<TAttachmentTestView>();
    view->Image = &viewBitmap;
    attachment.AttachView(view.get());
    view.reset();
    EXPECT_EQ(holder.Changes, std::vector<bool>{true});
    EXPECT_EQ(holder.BitmapWhenTold, &viewBitmap);
    EXPECT_EQ(attachment.View(), nullptr);
    EXPECT_TRUE(attachment.OwnsBitmap());
    EXPECT_TRUE(attachment.Bitmap()->IsEmpty());

    auto image = std::make_unique<TImage>(nullptr);
    image->Picture()->Bitmap()->SetSize(2, 2);
    attachment.AttachImage(image.get());
    image.reset();
    EXPECT_EQ(attachment.Image(), nullptr);
    EXPECT_EQ(attachment.LegacyBitmap(), nullptr);
    EXPECT_TRUE(attachment.Bitmap()->IsEmpty());
    // With no TImage left, Rewrap(false) keeps the empty bitmap of its own.
    attachment.Rewrap(false);
    EXPECT_TRUE(attachment.Bitmap()->IsEmpty());
}

TEST_F(AttachmentTest, AHolderFreedFirstIsNeitherCalledNorNotified)
{
    TAttachmentTestView view;
    TImage image(nullptr);
    auto first = std::make_unique<TAttachmentHolder>();
    auto second = std::make_unique<TAttachmentHolder>();
    first->Attachment.AttachView(&view);
    second->Attachment.AttachImage(&image);
    first.reset();
    second.reset();
    // This test has no expectations: it passes when freeing both holders and then calling the
    // view's handlers completes without touching the freed holders.
    view.CallBitmapChangeHandlers();
}

TEST_F(AttachmentTest, RewrapFindsTheTImagesNewBitmap)
{
    TImage image(nullptr);
    image.Picture()->Bitmap()->SetSize(2, 2);
    attachment.AttachImage(&image);
    TBitmap other(5, 4, pf24bit);
    // Rewrap(true) looks up the picture's bitmap again, so the new 5x4 graphic replaces the one
    // first wrapped.
    image.Picture()->SetGraphic(&other);
    attachment.Rewrap(true);
    EXPECT_EQ(attachment.LegacyBitmap(), image.Picture()->Bitmap());
    EXPECT_EQ(attachment.Bitmap()->GetWidth(), 5);
    EXPECT_EQ(attachment.Bitmap()->GetHeight(), 4);
}

} // namespace
