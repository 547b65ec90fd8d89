#pragma once

namespace velmora::theme {

// Colours named for what they mean, beside the palette's: signals, states and the
// fixed looks of a few screens (the launcher, the splash, the start-up failure
// page). They are the same in every theme variant; screens read them through
// `AppTheme::color(Semantic::danger)` and keep none of them. A colour a signal
// gives to text goes through `AppTheme::signalText` as well.
enum class Semantic {
    // Signals and states.
    danger,      // errors, deleting, an occupied table, unread badges, signing out
    warning,     // warnings, a reserved table, low stock, kept on this terminal only
    pending,     // operations still waiting to be sent
    online,      // online, found, ready
    synced,      // online with nothing left to send
    inStock,     // in stock
    discount,    // discounts
    combo,       // combo menus and their lines
    neutral,     // a quiet state: a table being cleaned, an optional choice
    info,        // information
    unknown,     // a message of no particular tone
    update,      // an update on offer
    bellActive,  // the top bar's bell while something is new
    managerCall, // a guest calling the manager
    billRequest, // a guest asking for the bill
    failure,     // a failed payment, a program that could not start

    // Loyalty tiers.
    tierBronze,
    tierSilver,
    tierGold,
    tierPlatinum,
    // The loyalty programme's screens: the programme's own colour, the deep
    // end of its gradient, and the tiers as their metals.
    loyaltyProgramme,
    loyaltyDeep,
    metalBronze,
    metalSilver,
    metalGold,
    metalPlatinum,

    // Staff roles without a palette colour of their own (the staff screens).
    staffManager,
    staffKitchen,
    staffReception,

    // Fills and inks that stay the same in every variant.
    onColour,      // text and icons on a coloured fill, a picture or the top bar
    darkPanel,     // the dark headers of the table and option pickers, the payment keypad
    darkChip,      // the all-tables filter while chosen
    darkInk,       // text on a fill white does not read on
    paleInk,       // text on a pale fill in every variant (the hero badge, the failure page)
    noticeFill,    // a notice box (the payment dialog's offline note)
    noticeText,    // its text
    change,        // the change to give back
    tipFill,       // a hint box in the connection details
    tipEdge,       // its edge
    tipText,       // its text
    sheetHandle,   // the grip on top of a bottom sheet
    notesFill,     // the release notes' box
    notesText,     // their text
    updateInk,     // text and icon on the update button
    toast,         // a toast without a colour of its own
    toastAction,   // a toast's action
    pictureTop,    // a product without a picture: the top of its gradient
    pictureBottom, // and the bottom
    failurePage,   // the start-up failure page
    failureDeep,   // its heading and footer
    failureEdge,   // the edge of its details box
    qrInk,         // the dark modules of a QR code shown on screen (on white)
    qrEdge,        // the light border of a QR code's white box
    darkBand,      // the deep header band of the companion apps dialog
    storeGreen,    // the app-store button of a companion app
    takeawayOrder, // a take-away order's chip on the open-tables board
    deliveryOrder, // a delivery (or any other not dine-in) order's chip there
    reopened,      // a refunded order open again
    woltBrand,     // the delivery platforms' own colours on their cards and settings
    boltBrand,
    yandexBrand,
    whatsApp, // the notification bot's chat icon
    slate,    // a fiscal receipt of a status the terminal does not know

    // The print events' trigger chips: what made the terminal print.
    printLocalSend,    // sent from this terminal
    printRealtime,     // a realtime event of the server
    printMasterWaiter, // a waiter's order printed by the master terminal
    printCancelChit,   // a cancellation slip
    printReceipt,      // a payment receipt

    // The service mode: its drawing of where prints go, and its problem log.
    terminalNode,  // the box of this terminal
    peerTerminals, // the count of other terminals on it
    targetUnset,   // a print role without a printer
    warningMark,   // a logged warning

    // The launcher (a light look of its own in every variant).
    launcherPage,
    launcherText,
    launcherTextSecondary,
    launcherMeta,
    launcherHairline,
    launcherChevron,
    launcherIndigo, // its accent; also the selling module's and the splash's spinner
    launcherViolet,
    launcherGreen,
    launcherSky,
    launcherOrange,
    launcherPink,
    launcherTangerine,
    launcherGrey,
    launcherTeal,

    // The stock screens: a low item, and the teal of stock-only products and
    // of a stock category without a colour of its own.
    stockLow,
    stockTeal,
    // The movement history's kinds without a palette colour: adjustments,
    // stock sent out to another place, returns.
    stockAdjustment,
    stockTransferOut,
    stockReturn,

    // The splash screen.
    splashBackground,
    splashMuted,
    splashTrack,
};

} // namespace velmora::theme
