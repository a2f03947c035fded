#!/usr/bin/env python3
"""Writes the six flow scenes (consent, menu, two shops, level selection, game) to assets/scenes.

The scenes are made, not drawn: one place holds the look of every panel and button, so the six
screens share one style. Run it from the repository root after changing a layout.
"""
import json
import os
import sys

# The world of the game scene (city, level groups, start poses, briefings) comes from tools/city.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "city"))
from levels import LANDING, START, world  # noqa: E402
from citymap import MAP_MAX, MAP_MIN  # noqa: E402

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "assets", "scenes")

# Palette: a dusk city, warm orange for actions, slate for panels.
ORANGE = [0.98, 0.58, 0.16, 1]
GREEN = [0.22, 0.72, 0.38, 1]
RED = [0.86, 0.26, 0.24, 1]
BLUE = [0.20, 0.50, 0.90, 1]
SLATE = [0.13, 0.16, 0.22, 0.94]
SLATE_LIGHT = [0.24, 0.28, 0.36, 1]
GOLD = [1, 0.84, 0.30, 1]
WHITE = [1, 1, 1, 1]
DIM = [0.82, 0.86, 0.92, 1]
SHADOW = [0, 0, 0, 0.45]


def obj(name, components=(), children=(), active=True, position=None, rotation=None, scale=None,
        template=None, tag=None):
    o = {"name": name}
    if template:
        o["template"] = template
    if tag:
        o["tag"] = tag
    if not active:
        o["active"] = False
    if position is not None:
        o["position"] = list(position)
    if rotation is not None:
        o["rotation"] = list(rotation)
    if scale is not None:
        o["scale"] = list(scale)
    if components:
        o["components"] = list(components)
    if children:
        o["children"] = list(children)
    return o


def rect(pos=(0, 0), size=(100, 100), anchor=(0.5, 0.5), anchor_max=None, pivot=None):
    return {"type": "RectTransform", "anchorMin": list(anchor),
            "anchorMax": list(anchor_max if anchor_max else anchor),
            "pivot": list(pivot if pivot else (0.5, 0.5)), "anchoredPosition": list(pos),
            "sizeDelta": list(size)}


def fill():
    return rect((0, 0), (0, 0), (0, 0), (1, 1))


def image(color, sprite="RoundedRect", **extra):
    c = {"type": "Image", "color": color}
    if sprite:
        c["sprite"] = sprite
    c.update(extra)
    return c


def text(t, size=24, bold=False, align="MiddleCenter", color=WHITE, shadow=True, **extra):
    c = {"type": "Text", "text": t, "fontSize": size, "alignment": align, "color": color,
         "raycastTarget": False}
    if bold:
        c["fontStyle"] = "Bold"
    if shadow:
        c["shadowColor"] = SHADOW
        c["shadowOffset"] = [2, -2]
    c.update(extra)
    return c


def call(target, op, component=None, arg=None):
    c = {"target": target, "op": op}
    if component:
        c["component"] = component
    if arg is not None:
        c["arg"] = arg
    return c


def button(name, label, pos, size, calls, color=ORANGE, anchor=(0.5, 0.5), pivot=None, font=28,
           active=True, interactable=True, extra_children=(), pulse=False):
    comps = [rect(pos, size, anchor, None, pivot), image(color),
             {"type": "Button", "interactable": interactable, "onClick": calls}]
    label_comps = [fill(), text(label, font, True)]
    if pulse:
        label_comps.append({"type": "TextAnimation", "speed": 1.0, "scaleAmount": 0.05})
    return obj(name, comps, [obj("Label", label_comps)] + list(extra_children), active)


def label(name, t, pos, size, font=24, anchor=(0.5, 0.5), pivot=None, **kw):
    return obj(name, [rect(pos, size, anchor, None, pivot), text(t, font, **kw)])


def panel(name, size, children, pos=(0, 0), color=SLATE, active=True):
    return obj(name, [rect(pos, size), image(color)], children, active)


def backdrop(name="Backdrop", color=(0.05, 0.07, 0.11, 0.55)):
    return obj(name, [fill(), image(list(color), None)])


def lock_symbol(name="Lock", pos=(0, 0), scale=1.0, active=True):
    s = scale
    return obj(name, [rect(pos, (44 * s, 52 * s))], [
        obj("Shackle", [rect((0, 12 * s), (30 * s, 34 * s)), image([0.92, 0.93, 0.96, 1], "Ring",
                                                                    raycastTarget=False)]),
        obj("Body", [rect((0, -8 * s), (44 * s, 32 * s)), image([0.92, 0.93, 0.96, 1],
                                                                raycastTarget=False)]),
        obj("Keyhole", [rect((0, -8 * s), (9 * s, 13 * s)), image([0.25, 0.28, 0.34, 1], "Circle",
                                                                  raycastTarget=False)]),
    ], active)


def loading_screen(tip, active=False):
    """The loading screen every scene change goes through: inactive until a button starts it (the
    game scene opens under its own, which stays until the level is set up)."""
    return obj("LoadingDailog", [fill(), image([0.04, 0.05, 0.08, 1], None)], [
        label("Title", "TOBBIN", (0, 110), (900, 120), 84, bold=True, color=ORANGE),
        label("Loading", "LOADING...", (0, -10), (600, 50), 30, bold=True),
        obj("Bar", [rect((0, -70), (640, 34)), image(SLATE_LIGHT)], [
            obj("LoadingFiller", [rect((0, 0), (-8, -8), (0, 0), (1, 1)),
                                  image(ORANGE, "White", imageType="Filled", fillMethod="Horizontal",
                                        fillAmount=0.0, raycastTarget=False)]),
        ]),
        label("Tip", tip, (0, -150), (900, 60), 22, color=DIM),
    ], active=active)


def camera(position, rotation, color=(0.42, 0.55, 0.72, 1), fov=60):
    return obj("Main Camera", [{"type": "Camera", "fieldOfView": fov, "clearFlags": "SolidColor",
                                "backgroundColor": list(color)}],
               position=position, rotation=rotation, tag="MainCamera")


def sun():
    return obj("Sun", [{"type": "Light", "lightType": "Directional"}], rotation=[45, 35, 0])


def mesh(name, shape, material, position=(0, 0, 0), scale=(1, 1, 1), rotation=(0, 0, 0), children=(),
         active=True, extra=()):
    return obj(name, [{"type": "MeshFilter", "mesh": shape}, {"type": "MeshRenderer", "material": material}]
               + list(extra), children, active, position, rotation, scale)


def color_mat(c, smooth=0.3, emission=None):
    m = {"color": list(c), "smoothness": smooth}
    if emission:
        m["emission"] = list(emission)
    return m


def skyline(z=40, seed=7):
    """A row of lit blocks behind a menu: the city the game is played in."""
    out = []
    x = -60
    i = 0
    while x < 60:
        h = 8 + ((seed * (i + 3) * 37) % 23)
        w = 5 + ((seed * (i + 1) * 13) % 5)
        shade = 0.18 + ((i * 29) % 10) / 60.0
        out.append(mesh(f"Block{i}", "Cube", color_mat([shade, shade + 0.03, shade + 0.09, 1], 0.1),
                        (x + w / 2, h / 2, z + (i % 3) * 6), (w, h, 5)))
        x += w + 1
        i += 1
    return obj("Skyline", children=out)


def click_source():
    # Each screen's controller names this source as its myAudio in the data too: a button pressed in
    # the screen's first frame, before the controller has taken the source, still clicks.
    return {"type": "AudioSource", "playOnAwake": False}


def write(name, objects):
    path = os.path.join(OUT, name + ".json")
    with open(path, "w") as f:
        json.dump({"objects": objects}, f, indent=1)
        f.write("\n")


# ---------------------------------------------------------------- consent
def consent():
    dialog = obj("Dialog", [fill()], [
        obj("Shade", [fill(), image([0, 0, 0, 0.35], None)]),
        panel("Panel", (820, 500), [
            label("Title", "BEFORE YOU PLAY", (0, 190), (760, 60), 40, bold=True, color=ORANGE),
            label("Body", "Tobbin is free to play and shows adverts. May our advert partner use data "
                  "from this device to show you adverts that fit you better? You can play either way.",
                  (0, 70), (720, 150), 24, color=DIM),
            button("PrivacyPolicy", "Privacy Policy", (-170, -45), (300, 52),
                   [call("ConsentManager", "openPrivacyPolicy")], SLATE_LIGHT, font=22),
            button("Terms", "Terms & Conditions", (170, -45), (300, 52),
                   [call("ConsentManager", "openTermPolicy")], SLATE_LIGHT, font=22),
            button("No", "NO, THANKS", (-170, -170), (300, 80), [call("ConsentManager", "No")], SLATE_LIGHT),
            button("Yes", "YES, I AGREE", (170, -170), (300, 80), [call("ConsentManager", "Yes")], GREEN),
        ]),
    ], active=False)
    write("Consent", [
        camera([0, 14, -30], [12, 0, 0], (0.32, 0.40, 0.58, 1)), sun(),
        mesh("Ground", "Plane", color_mat([0.2, 0.22, 0.25, 1], 0.05), (0, 0, 0), (20, 1, 20)),
        skyline(),
        obj("BackCanvas", [{"type": "Canvas", "sortingOrder": 0}], [
            backdrop(),
            label("Logo", "TOBBIN", (0, -70), (900, 130), 96, anchor=(0.5, 1), bold=True, color=ORANGE),
        ]),
        # The dialog must be the controller's first child.
        obj("ConsentManager", [{"type": "Canvas", "sortingOrder": 1},
                               {"type": "ConsentScript", "nextSceneIndex": 1,
                                "PrivacyPolicyLink": "https://tobbin.example.com/privacy",
                                "TermConditionsLink": "https://tobbin.example.com/terms"}], [dialog]),
        settings_loader(),
    ])


# ---------------------------------------------------------------- settings
def settings_loader():
    """Reads the saved settings as the screen opens: the volumes, look speed and quality hold
    whichever screen a launch starts on."""
    return obj("Settings", [{"type": "SettingsLoader"}])


def handed_layout():
    """The left-handed layout of the HUD: the thumb controls on foot and at the wheel, the weapon
    button and the ammo count beside FIRE, and the tutorial's rings round them, mirrored left to
    right while the setting is on. The steering keeps < left of >. The camera switch and GET OUT
    stay at the top right, clear of the pause button and the radar."""
    hud = "Canvas/HUD"
    on_foot = [f"{hud}/Controls/{n}" for n in ("CameraDrag", "Joystick", "Run", "Crouch", "Fire", "Jump", "Swing",
                                                "Pull", "Melee", "Grenade")]
    driving = [f"{hud}/Driving/{n}" for n in ("Throttle", "BrakeReverse", "HandBrake", "Boost")]
    rings = [f"Canvas/Tutorial/Highlight{i}" for i in (0, 1, 3, 4, 5)]
    return {"type": "HandedLayout", "mirrored": on_foot + [f"{hud}/Weapons", f"{hud}/Ammo"] + driving + rings,
            "orderedPairs": [f"{hud}/Driving/SteerLeft", f"{hud}/Driving/SteerRight"]}


def slider(name, pos, width, lo, hi, op, me):
    """A settings slider: a rounded track, its orange fill and a round handle; dragging it calls
    the panel's `op` with the value, letting go clicks."""
    path = f"{me}/Panel/Rows/{name}"
    return obj(name, [rect(pos, (width, 44)), image([0, 0, 0, 0], None),
                      {"type": "Slider", "minValue": lo, "maxValue": hi, "value": lo,
                       "fillRect": f"{path}/Track/Fill", "handleRect": f"{path}/Handle",
                       "pressedColor": [1, 0.84, 0.30, 1],
                       "onValueChanged": [call(me, op, "SettingsPanel", 0.0)],
                       "onRelease": [call(me, "Clicked", "SettingsPanel")]}], [
        obj("Track", [rect((0, 0), (0, 14), (0, 0.5), (1, 0.5)), image(SLATE_LIGHT, raycastTarget=False)], [
            obj("Fill", [rect((0, 0), (0, 0), (0, 0), (0, 1)), image(ORANGE, raycastTarget=False)]),
        ]),
        obj("Handle", [rect((0, 0), (40, 40), (0, 0.5)), image(WHITE, "Circle", raycastTarget=False)], [
            obj("Dot", [rect((0, 0), (14, 14)), image(ORANGE, "Circle", raycastTarget=False)]),
        ]),
    ])


SETTINGS_ROWS_Y = [150, 75, 0, -75, -150]


def settings_click():
    """The settings' click: a source that stays on while the panel opens and closes."""
    return obj("SettingsClick", [click_source()])


def settings_panel(hide_path, parent="Canvas"):
    """The settings screen over the whole canvas: look speed, the two volumes, the quality choice
    and the left-handed switch, with DONE. Opening it hides `hide_path` (the menu's buttons, the
    pause panel); DONE brings that back."""
    me = f"{parent}/SettingsPanel"
    rows = f"{me}/Panel/Rows"
    y = SETTINGS_ROWS_Y

    def caption(name, t, row):
        return label(name, t, (-330, y[row]), (300, 50), 24, anchor=(0.5, 0.5), pivot=(0, 0.5), bold=True,
                     align="MiddleLeft")

    def value(name, row):
        return obj(name, [rect((330, y[row]), (110, 50), (0.5, 0.5), None, (1, 0.5)),
                          text("", 24, True, "MiddleRight", GOLD)])

    quality = [button(f"Quality{i}", nm, (-20 + 125 * i, y[3]), (115, 52),
                      [call(me, "SetQuality", "SettingsPanel", i)], SLATE_LIGHT, font=22)
               for i, nm in enumerate(["AUTO", "LOW", "HIGH"])]
    switch = obj("LeftHanded", [rect((-32, y[4]), (96, 46)), image(SLATE_LIGHT),
                                {"type": "Toggle", "knob": f"{rows}/LeftHanded/Knob", "track": f"{rows}/LeftHanded",
                                 "onColor": GREEN, "offColor": SLATE_LIGHT,
                                 "onValueChanged": [call(me, "SetLeftHanded", "SettingsPanel", False)]}], [
        obj("Knob", [rect((5, 0), (36, 36), (0, 0.5), None, (0, 0.5)), image(WHITE, "Circle", raycastTarget=False)]),
    ])
    return obj("SettingsPanel", [fill(), {"type": "SettingsPanel", "hideWhileOpen": hide_path,
                                          "lookSlider": f"{rows}/Look", "soundSlider": f"{rows}/Sound",
                                          "musicSlider": f"{rows}/Music",
                                          "lookValue": f"{rows}/LookValue", "soundValue": f"{rows}/SoundValue",
                                          "musicValue": f"{rows}/MusicValue",
                                          "qualityButtons": [f"{rows}/Quality{i}" for i in range(3)],
                                          "chosenColor": ORANGE, "otherColor": SLATE_LIGHT,
                                          "leftHandedToggle": f"{rows}/LeftHanded",
                                          "clickSound": "click", "myAudio": f"{parent}/SettingsClick"}], [
        obj("Shade", [fill(), image([0, 0, 0, 0.55], None)]),
        panel("Panel", (860, 560), color=[0.13, 0.16, 0.22, 1], children=[
            obj("Ribbon", [rect((0, 245), (520, 76)), image(BLUE)], [
                label("Title", "SETTINGS", (0, 0), (500, 60), 38, bold=True)]),
            obj("Rows", [fill()], [
                caption("LookCaption", "LOOK SPEED", 0),
                slider("Look", (70, y[0]), 300, 0.25, 3.0, "SetLookSensitivity", me),
                value("LookValue", 0),
                caption("SoundCaption", "SOUND", 1),
                slider("Sound", (70, y[1]), 300, 0.0, 1.0, "SetSoundVolume", me),
                value("SoundValue", 1),
                caption("MusicCaption", "MUSIC", 2),
                slider("Music", (70, y[2]), 300, 0.0, 1.0, "SetMusicVolume", me),
                value("MusicValue", 2),
                caption("QualityCaption", "QUALITY", 3),
                *quality,
                caption("HandCaption", "LEFT-HANDED", 4),
                switch,
                label("HandHint", "Stick and steering on the right", (36, y[4]), (340, 50), 18, pivot=(0, 0.5),
                      color=DIM, align="MiddleLeft"),
            ]),
            button("Done", "DONE", (0, -235), (260, 72), [call(me, "Close", "SettingsPanel")], GREEN, font=30),
        ]),
    ], active=False)


# ---------------------------------------------------------------- menu
# The menu flies over the city the missions are played in: a loop round the towers and along the
# waterfront, high enough to clear every roof.
MENU_FLIGHT = [(-1150, 215, -360), (-900, 200, -440), (-640, 210, -330), (-500, 190, -60),
               (-540, 215, 230), (-800, 200, 380), (-1080, 220, 320), (-1300, 205, 60), (-1280, 215, -190)]
MENU_FOCUS = (-945, 47, -27)  # the middle of the street grid


def menu_city():
    """The city as the menu shows it: the drawn parts of the City template only, without its
    colliders, road network, traffic lights and walkable ground, so the menu opens quickly. Made
    from assets/templates/City.json (run tools/city/city.py first)."""
    src = os.path.join(OUT, "..", "templates", "City.json")
    with open(src) as f:
        city = json.load(f)
    drawn = {"MeshFilter", "MeshRenderer"}

    def strip(o):
        comps = [c for c in o.get("components", []) if c["type"] in drawn]
        kids = [k for k in (strip(c) for c in o.get("children", [])) if k]
        if not comps and not kids:
            return None
        out = {k: v for k, v in o.items() if k not in ("components", "children", "tag", "layer")}
        if comps:
            out["components"] = comps
        if kids:
            out["children"] = kids
        return out

    view = strip(city)
    view["name"] = "MenuCity"
    with open(os.path.join(OUT, "..", "templates", "MenuCity.json"), "w") as f:
        json.dump(view, f, separators=(",", ":"))
        f.write("\n")


def menu():
    buttons = obj("Buttons", [fill()], [
        button("Play", "PLAY", (0, -40), (360, 110), [call("MenuManager", "PlayButton")], ORANGE, font=48,
               pulse=True),
        button("MoreGames", "MORE GAMES", (-200, -180), (300, 72), [call("MenuManager", "MoreGamesButton")],
               BLUE, font=26),
        button("RateUs", "RATE US", (200, -180), (300, 72), [call("MenuManager", "RateUsButton")], GREEN,
               font=26),
        button("Settings", "SETTINGS", (30, 30), (200, 60), [call("Canvas/SettingsPanel", "Open", "SettingsPanel")],
               SLATE_LIGHT, anchor=(0, 0), pivot=(0, 0), font=24),
        button("Exit", "EXIT", (-30, 30), (150, 60), [call("MenuManager", "Exit")], SLATE_LIGHT,
               anchor=(1, 0), pivot=(1, 0), font=24),
    ])
    exit_panel = obj("ExitPanel", [fill()], [
        obj("Shade", [fill(), image([0, 0, 0, 0.5], None)]),
        panel("Panel", (640, 320), [
            label("Question", "Leave the city already?", (0, 70), (580, 80), 34, bold=True),
            button("Yes", "YES", (-140, -70), (220, 80), [call("MenuManager", "Yes")], RED),
            button("No", "NO", (140, -70), (220, 80), [call("MenuManager", "No")], GREEN),
        ]),
    ], active=False)
    flight = obj("Main Camera", [
        {"type": "Camera", "fieldOfView": 55, "farClipPlane": 1600, "clearFlags": "Skybox"},
        {"type": "AudioListener"},
        {"type": "FlightCamera", "points": [list(p) for p in MENU_FLIGHT], "speed": 10, "lookAhead": 150,
         "lookDown": 60, "focus": list(MENU_FOCUS), "focusWeight": 0.45},
    ], position=MENU_FLIGHT[0], tag="MainCamera")
    write("Menu", [
        # The afternoon light of the missions, the sun a little warmer.
        obj("Sky", [{"type": "RenderSettings", "skyTop": [0.24, 0.45, 0.82, 1], "skyHorizon": [0.86, 0.86, 0.88, 1],
                     "fogColor": [0.80, 0.84, 0.90, 1], "fogStart": 300, "fogEnd": 1500}]),
        obj("Sun", [{"type": "Light", "lightType": "Directional", "intensity": 1.1, "shadowStrength": 0.7,
                     "shadowDistance": 260, "color": [1, 0.93, 0.82, 1]}], rotation=[38, -50, 0]),
        obj("City", template="MenuCity"),
        flight,
        obj("Canvas", [{"type": "Canvas"}], [
            label("Title", "TOBBIN", (0, -60), (1000, 150), 120, anchor=(0.5, 1), pivot=(0.5, 1), bold=True,
                  color=ORANGE),
            label("Subtitle", "HERO OF THE CITY", (0, -205), (800, 50), 30, anchor=(0.5, 1), pivot=(0.5, 1),
                  bold=True),
            buttons, exit_panel,
            settings_panel("Canvas/Buttons"), settings_click(),
            loading_screen("Swing between the towers to reach a mission faster."),
        ]),
        # The game's tune, softer under the menu: the music slider is heard from the first screen.
        obj("Music", [{"type": "AudioSource", "clip": "background_loop", "loop": True, "volume": 0.4,
                       "group": "Music"}]),
        obj("MenuManager", [{"type": "MainMenu", "clickSound": "click", "myAudio": "MenuManager",
                             "buttons": "Canvas/Buttons",
                             "exitPanel": "Canvas/ExitPanel", "LoadingDailog": "Canvas/LoadingDailog",
                             "LoadingFiller": "Canvas/LoadingDailog/Bar/LoadingFiller"}, click_source()]),
        settings_loader(),
    ])


# ---------------------------------------------------------------- shops
def placeholder_character(i):
    """A stand-in hero until the rig's dressed characters land: body colour and a hat per character."""
    colors = [[0.85, 0.2, 0.2, 1], [0.2, 0.45, 0.9, 1], [0.2, 0.7, 0.35, 1], [0.95, 0.75, 0.2, 1],
              [0.6, 0.3, 0.8, 1]]
    return mesh(f"Character{i}", "Capsule", color_mat(colors[i]), (0, 1, 0), (0.8, 1, 0.8), children=[
        mesh("Head", "Sphere", color_mat([0.95, 0.8, 0.68, 1]), (0, 1.25, 0), (0.7, 0.5, 0.7)),
        mesh(f"Gadget{i}", "Cylinder", color_mat([0.1, 0.1, 0.12, 1]), (0, 1.6, 0), (0.6, 0.1, 0.6)),
    ])


WEAPON_TEMPLATES = ["WeaponStick", "WeaponPistol", "WeaponRifle1", "WeaponRifle2", "WeaponGatling",
                    "WeaponBazooka"]
# The weapons are about 0.67, 0.2, 0.9, 1.34, 1.05 and 1.53 m long; their middles lie this far
# ahead of the grip.
WEAPON_SHOW_SCALE = [5.0, 7.0, 3.8, 2.6, 3.3, 2.3]
WEAPON_MIDDLE = [0.3, 0.05, 0.3, 0.4, 0.35, 0.3]


def placeholder_weapon(i):
    metal = color_mat([0.22, 0.24, 0.28, 1], 0.6)
    wood = color_mat([0.55, 0.36, 0.2, 1], 0.2)
    green = color_mat([0.32, 0.4, 0.24, 1], 0.3)
    parts = {
        0: [mesh("Bat", "Cylinder", wood, (0, 0, 0), (0.18, 1.4, 0.18), (0, 0, 80))],
        1: [mesh("Slide", "Cube", metal, (0, 0.1, 0), (0.9, 0.22, 0.16)),
            mesh("Grip", "Cube", metal, (-0.3, -0.25, 0), (0.22, 0.55, 0.14), (0, 0, -15))],
        2: [mesh("Body", "Cube", metal, (0, 0, 0), (2.0, 0.26, 0.16)),
            mesh("Stock", "Cube", wood, (-1.2, -0.08, 0), (0.7, 0.34, 0.14)),
            mesh("Mag", "Cube", metal, (0.2, -0.35, 0), (0.2, 0.5, 0.12), (0, 0, 10))],
        3: [mesh("Body", "Cube", green, (0, 0, 0), (2.2, 0.3, 0.18)),
            mesh("Scope", "Cylinder", metal, (0.1, 0.28, 0), (0.14, 0.5, 0.14), (0, 0, 90)),
            mesh("Stock", "Cube", green, (-1.3, -0.1, 0), (0.7, 0.38, 0.16))],
        4: [mesh("Barrel" + str(k), "Cylinder", metal, (0.4, 0.12 * (k % 2) - 0.06, 0.12 * (k // 2) - 0.06),
                 (0.1, 1.0, 0.1), (0, 0, 90)) for k in range(4)]
           + [mesh("Motor", "Cube", metal, (-0.7, 0, 0), (0.8, 0.5, 0.45))],
        5: [mesh("Tube", "Cylinder", green, (0, 0, 0), (0.4, 1.3, 0.4), (0, 0, 90)),
            mesh("Warhead", "Sphere", color_mat([0.6, 0.2, 0.15, 1]), (1.35, 0, 0), (0.42, 0.42, 0.42)),
            mesh("Grip", "Cube", metal, (-0.2, -0.4, 0), (0.16, 0.5, 0.14))],
    }[i]
    return obj(WEAPON_TEMPLATES[i], children=parts, position=(0, 1.4, 0), scale=(1.3, 1.3, 1.3))


STAGE_CENTRE = [-1.75, -0.2, 0]
STAGE_BACK = (0.07, 0.09, 0.14, 1)


def stage():
    """The shops' stage: a dark floor with a lit disc under the turntable and a glowing edge, a
    backdrop wall lit from below that the fog fades into the dark (no edge where floor meets wall), the
    sun as the warm key light from the front left, and coloured rim lights behind the item."""
    cx, cy, cz = STAGE_CENTRE
    floor = color_mat([0.09, 0.10, 0.14, 1], 0.15)
    disc = color_mat([0.17, 0.19, 0.25, 1], 0.75)
    edge = color_mat([0.70, 0.40, 0.12, 1], 0.4, emission=[0.30, 0.14, 0.03, 1])
    wall = color_mat([0.11, 0.14, 0.22, 1], 0.1)
    return [
        obj("Stage", [{"type": "RenderSettings", "skyTop": list(STAGE_BACK), "skyHorizon": list(STAGE_BACK),
                       "ambientSky": [0.30, 0.33, 0.42, 1], "ambientGround": [0.12, 0.11, 0.12, 1],
                       "fogColor": list(STAGE_BACK), "fogStart": 14, "fogEnd": 70}], [
            mesh("Ground", "Plane", floor, (cx, cy - 0.06, 10), (8, 1, 6)),
            mesh("Disc", "Cylinder", disc, (cx, cy - 0.06, cz), (5.0, 0.05, 5.0)),
            mesh("Edge", "Cylinder", edge, (cx, cy - 0.07, cz), (5.3, 0.04, 5.3)),
            mesh("Backdrop", "Cube", wall, (cx, 12, 36), (110, 40, 1)),
            obj("KeyLight", [{"type": "Light", "lightType": "Directional", "intensity": 1.15,
                              "color": [1, 0.92, 0.80, 1], "shadowStrength": 0.6, "shadowDistance": 30}],
                rotation=[38, 28, 0]),
            obj("RimLeft", [{"type": "Light", "lightType": "Point", "intensity": 2.6, "range": 6,
                             "color": [1.0, 0.62, 0.28, 1]}], position=(cx - 1.6, cy + 2.6, cz + 1.8)),
            obj("RimRight", [{"type": "Light", "lightType": "Point", "intensity": 2.8, "range": 6,
                              "color": [0.45, 0.65, 1.0, 1]}], position=(cx + 1.5, cy + 3.0, cz + 1.9)),
            obj("KeyLamp", [{"type": "Light", "lightType": "Point", "intensity": 1.6, "range": 6.5,
                             "color": [1.0, 0.90, 0.76, 1]}], position=(cx - 1.8, cy + 2.8, cz - 2.2)),
            obj("Fill", [{"type": "Light", "lightType": "Point", "intensity": 0.7, "range": 9,
                          "color": [0.85, 0.90, 1.0, 1]}], position=(cx + 2.5, cy + 2.2, cz - 3.5)),
            obj("WallWash", [{"type": "Light", "lightType": "Point", "intensity": 1.6, "range": 22,
                              "color": [0.40, 0.55, 0.95, 1]}], position=(cx, 10, 30)),
        ]),
    ]


def shop(scene, controller, title, models, tip):
    mgr = controller + "Manager"
    ui = "Canvas"
    # The canvas lies nearer than the stage (the turntable stands 7.5 m from the camera), so the
    # panels and arrows draw over the stage and its floor.
    canvas = obj(ui, [{"type": "Canvas", "renderMode": "ScreenSpaceCamera", "worldCamera": "Main Camera",
                       "planeDistance": 3}], [
        # No backdrop of its own: the lit stage behind it shows through.
        obj("TopShade", [rect((0, 0), (0, 130), (0, 1), (1, 1), (0.5, 1)), image([0.02, 0.03, 0.05, 0.55], None)]),
        label("Title", title, (0, -36), (900, 70), 46, anchor=(0.5, 1), pivot=(0.5, 1), bold=True),
        obj("Cash", [rect((-30, -30), (250, 60), (1, 1), None, (1, 1)), image([0.03, 0.04, 0.07, 0.8])], [
            label("Dollar", "$", (22, 0), (40, 50), 32, anchor=(0, 0.5), bold=True, color=GOLD),
            obj("TotalCoins", [rect((-18, 0), (-60, 0), (0, 0), (1, 1), (1, 0.5)),
                               text("0", 30, True, "MiddleRight", GOLD)]),
        ]),
        button("LeftArrow", "", (-470, 0), (90, 90), [call(mgr, "CounterLeft")], SLATE_LIGHT,
               extra_children=[obj("Icon", [rect((0, 0), (44, 44)),
                                            image(WHITE, "Arrow", raycastTarget=False)], rotation=[0, 0, 90])]),
        button("RightArrow", "", (110, 0), (90, 90), [call(mgr, "CounterRight")], SLATE_LIGHT,
               extra_children=[obj("Icon", [rect((0, 0), (44, 44)),
                                            image(WHITE, "Arrow", raycastTarget=False)], rotation=[0, 0, -90])]),
        panel("Info", (420, 300), [
            obj("Name", [rect((0, 100), (380, 60)), text("", 40, True)]),
            label("PriceCaption", "PRICE", (0, 40), (380, 30), 20, color=DIM),
            obj("car_rates", [rect((0, 0), (380, 50)), text("", 34, True, color=GOLD)]),
        ], pos=(400, 60)),
        button("btnBuy", "BUY", (400, -160), (300, 84), [call(mgr, "btn_buy")], GREEN, font=34),
        obj("Locked", [rect((-170, -250), (260, 70)), image([0.03, 0.04, 0.07, 0.85])], [
            lock_symbol("Lock", (-80, 0), 0.8),
            label("Caption", "LOCKED", (30, 0), (160, 50), 28, bold=True),
        ], active=False),
        button("Back", "BACK", (30, 30), (180, 72), [call(mgr, "back")], SLATE_LIGHT, anchor=(0, 0),
               pivot=(0, 0)),
        button("btnNext", "NEXT", (-30, 30), (220, 84), [call(mgr, "next")], ORANGE, anchor=(1, 0),
               pivot=(1, 0), font=34),
        loading_screen(tip),
    ])
    # The purchase messages have a canvas of their own that draws over everything, the model
    # included (the main canvas sits behind it); it comes first in the scene, so the loading screen,
    # drawn over everything once the screen is left, still covers them.
    msg = "Messages"
    messages = obj(msg, [{"type": "Canvas"}], [
        panel("unAableToPurchase", (560, 180), [
            label("Message", "NOT ENOUGH CASH", (0, 30), (520, 60), 36, bold=True, color=RED),
            label("Hint", "Win missions to earn more.", (0, -30), (520, 40), 24, color=DIM),
        ], active=False),
        panel("purchasesccessfully", (560, 180), [
            label("Message", "PURCHASED!", (0, 30), (520, 60), 40, bold=True, color=GREEN),
            label("Hint", "It is yours for good.", (0, -30), (520, 40), 24, color=DIM),
        ], active=False),
    ])
    fields = {"type": controller, "clickSound": "click", "myAudio": mgr, "btnNext": f"{ui}/btnNext",
              "btnBuy": f"{ui}/btnBuy",
              "locked": f"{ui}/Locked", "LeftArrow": f"{ui}/LeftArrow", "RightArrow": f"{ui}/RightArrow",
              "Tobbins": [f"Turntable/{m['name']}" for m in models],
              "unAableToPurchase": f"{msg}/unAableToPurchase", "purchasesccessfully": f"{msg}/purchasesccessfully",
              "Canvas": ui, "TotalCoins": f"{ui}/Cash/TotalCoins", "car_rates": f"{ui}/Info/car_rates",
              "Name": f"{ui}/Info/Name", "LoadingDailog": f"{ui}/LoadingDailog",
              "LoadingFiller": f"{ui}/LoadingDailog/Bar/LoadingFiller"}
    for m in models:
        m["active"] = False
    write(scene, [
        camera([0, 2.2, -7.5], [6, 0, 0], STAGE_BACK, fov=50),
        *stage(),
        obj("Turntable", [{"type": "ObjectRotation", "Object": "Turntable"}], [
            mesh("Pedestal", "Cylinder", color_mat([0.20, 0.22, 0.28, 1], 0.6), (0, -0.05, 0), (2.6, 0.1, 2.6)),
        ] + models, position=STAGE_CENTRE),
        messages,
        canvas,
        obj(mgr, [fields, click_source()]),
        settings_loader(),
    ])


def shops(use_rig):
    if use_rig:
        # They start facing the camera; the turntable turns them from there.
        chars = [obj(f"Character{i}", template=f"Character{i}", rotation=[0, 180, 0], scale=(1.25, 1.25, 1.25))
                 for i in range(5)]
        # A weapon's origin is its grip; a pivot moves the middle of the gun over the turntable's axis.
        # Each is shown 3.5 m long or so (the pistol seven times life size), so the longest still
        # turns inside the stage's disc.
        guns = [obj(name, children=[obj(f"{name}Model", template=name, position=(0, 0, -middle))],
                    position=(0, 1.3, 0), rotation=[0, 90, 0], scale=(k, k, k))
                for name, k, middle in zip(WEAPON_TEMPLATES, WEAPON_SHOW_SCALE, WEAPON_MIDDLE)]
    else:
        chars = [placeholder_character(i) for i in range(5)]
        guns = [placeholder_weapon(i) for i in range(6)]
    shop("Character Selection", "CharacterSelection", "CHOOSE YOUR HERO", chars,
         "The hero you pick wears the same look in every mission.")
    shop("Gun Selection", "GunSelection", "CHOOSE YOUR WEAPONS", guns,
         "Bought weapons wait for you on the weapon panel of every mission.")


# ---------------------------------------------------------------- level selection
def level_selection():
    mgr = "LevelSelection"
    tiles = []
    positions = [(-475 + 190 * (k % 6), 90 - 200 * (k // 6)) for k in range(12)]
    # Winning level N stores "lv" + (N - 1) and winning level 1 stores nothing, so levels 1 and 2
    # are always open; lockable button K (1 to 10) plays level K + 2, opened by the key "lvK" that
    # winning level K + 1, the level before it, stores. Lockable button 11 opens when the last
    # level is won: the encore, a replay of the final mission.
    def open_tile(level, position):
        return obj(f"Level{level}", [rect(position, (160, 170)), image(ORANGE),
                                     {"type": "Button", "onClick": [call(mgr, "SelectChapter", arg=level)]}], [
            obj("Number", [rect((0, 14), (140, 100)), text(str(level), 64, True),
                           {"type": "TextAnimation", "speed": 1.0, "scaleAmount": 0.07}]),
            label("Caption", "LEVEL", (0, -52), (140, 30), 20, bold=True),
        ])

    def locked_tile(name, level, position, size, caption, number, own_animation):
        return obj(name, [
            rect(position, size), image(SLATE_LIGHT),
            {"type": "Button", "enabled": False, "onClick": [call(mgr, "SelectChapter", arg=level)]},
        ] + ([{"type": "TextAnimation", "enabled": False, "speed": 1.0, "scaleAmount": 0.04}] if own_animation else []), [
            obj("Caption", [rect((0, -52 if size[1] > 120 else -22), (size[0] - 20, 30)),
                            text(caption, 20, True, color=DIM)]),
            lock_symbol("Lock", (size[0] / 2 - 28, size[1] / 2 - 29), 0.62),
            obj("Face", [fill(), image(ORANGE, enabled=False, raycastTarget=False)], [
                obj("Number", [rect((0, 14 if size[1] > 120 else 10), (size[0] - 20, 100 if size[1] > 120 else 40)),
                               text(number, 64 if size[1] > 120 else 26, True)]
                    + ([] if own_animation else
                       [{"type": "TextAnimation", "enabled": False, "speed": 1.0, "scaleAmount": 0.07}])),
                label("Caption", caption, (0, -52 if size[1] > 120 else -22), (size[0] - 20, 30), 20, bold=True),
            ]),
        ])

    tiles.append(open_tile(1, positions[0]))
    tiles.append(open_tile(2, positions[1]))
    for k in range(1, 11):
        level = k + 2
        tiles.append(locked_tile(f"Level{level}", level, positions[k + 1], (160, 170), "LEVEL", str(level), False))
    tiles.append(locked_tile("Encore", 12, (475, -300), (300, 84), "FINAL MISSION AGAIN", "ENCORE", True))
    write("LevelSelection", [
        camera([0, 14, -30], [12, 0, 0], (0.30, 0.38, 0.56, 1)), sun(),
        mesh("Ground", "Plane", color_mat([0.2, 0.22, 0.25, 1], 0.05), (0, 0, 0), (20, 1, 20)),
        skyline(),
        obj("Canvas", [{"type": "Canvas"}], [
            backdrop(color=(0.05, 0.06, 0.10, 0.55)),
            label("Title", "SELECT MISSION", (0, -36), (900, 70), 46, anchor=(0.5, 1), pivot=(0.5, 1), bold=True),
            obj("Levels", [fill()], tiles),
            button("Back", "BACK", (30, 30), (180, 72), [call(mgr, "GoBack")], SLATE_LIGHT, anchor=(0, 0),
                   pivot=(0, 0)),
            loading_screen("Each won mission opens the next one."),
        ]),
        obj(mgr, [{"type": "LevelSelectionManager", "clickSound": "click", "myAudio": mgr,
                   "levelbtns": [f"Canvas/Levels/Level{k + 2}" for k in range(1, 11)] + ["Canvas/Levels/Encore"],
                   "buttonsAniamtions": [f"Canvas/Levels/Level{k + 2}/Face/Number" for k in range(1, 11)],
                   "LoadingDailog": "Canvas/LoadingDailog",
                   "LoadingFiller": "Canvas/LoadingDailog/Bar/LoadingFiller"}, click_source()]),
        settings_loader(),
    ])


# ---------------------------------------------------------------- game
BANNERS = ["CASH BAG COLLECTED", "MED KIT COLLECTED", "AMMO COLLECTED", "BRIEFCASE FOUND",
           "KEYCARD COLLECTED", "GATLING GUN ONLY THIS MISSION", "BAZOOKA ONLY THIS MISSION"]
def weapon_panel():
    """The weapon choice: the level controller opens the four bought weapons' buttons; the bat and
    the pistol are always at hand (outside the two missions that allow one weapon only). The
    tutorial's frame round it lives inside it, so it never shows round a closed panel."""
    guns = [("RIFLE 1", "RiffleSwitcher"), ("RIFLE 2", "Riffle1Switcher"), ("GATLING", "MinigunSwitcher"),
            ("BAZOOKA", "BazookaSwitcher"), ("BAT", "batSwitcher"), ("PISTOL", "pistolSwitcher")]
    items = []
    for i, (nm, switcher) in enumerate(guns):
        items.append(button(f"Gun{i}", nm, (-375 + 150 * i, 0), (136, 100),
                            [call("Tobbin", switcher, "HeroControls"), *tutorial_call("gunSelection")],
                            SLATE_LIGHT if i < 4 else BLUE, font=20, interactable=i >= 4))
    return obj("WeaponsPanel", [rect((0, -120), (940, 130), (0.5, 1)), image(SLATE)], [
        weapon_highlight(),
        obj("Buttons", [fill()], items),
    ], active=False)


def result_panel(name, title, color, lines, buttons_, active=False):
    return obj(name, [fill()], [
        obj("Shade", [fill(), image([0, 0, 0, 0.55], None)]),
        panel("Panel", (700, 440), [
            obj("Ribbon", [rect((0, 170), (560, 84)), image(color)], [
                label("Title", title, (0, 0), (540, 70), 42, bold=True),
            ]),
        ] + lines + buttons_),
    ], active)


# The first-level tutorial's driver, inside level 1's content group.
TUTORIAL = "Levels/lv1/Tutorial"

# The hero's inventory in slot order: slot n is the n-th weapon (tools/hero_weapons.py makes them).
HERO_WEAPONS = ["TobbinPistol", "TobbinRifle", "TobbinRifle2", "TobbinBazooka", "TobbinBat", "TobbinFists",
                "TobbinGatling"]
ROPE_COLOR = [0.92, 0.86, 0.70, 1]


DETECTOR_RADIUS = 45


def hero_object(look):
    """The hero on foot: a shooter-framework character with the game's health, motor, player input
    and guns, the rope line that the swing and the pull draw, and the dressed look."""
    hero = obj("Tobbin", [
        {"type": "Rigidbody", "mass": 70},
        {"type": "CapsuleCollider", "radius": 0.4, "height": 1.8, "center": [0, 0.9, 0]},
        {"type": "AudioSource", "playOnAwake": False},
        {"type": "GameHealth", "isPlayer": True, "health": 2000, "maxHealth": 2000},
        {"type": "Combatant", "side": 0},
        {"type": "Loadout", "weaponKinds": HERO_WEAPONS},
        {"type": "Animator", "controller": "hero"},
        {"type": "HeroMotor", "grenade": "HeroGrenade", "grenades": 5},
        # As on a phone's fire button, holding FIRE keeps any weapon firing at its own rate.
        {"type": "HeroControls", "camera": "Main Camera", "holdToFire": True},
        # The soft lock of touch aiming (none with a mouse): how fast and how near the crosshair.
        {"type": "AimAssist", "camera": "Main Camera", **AIM_ASSIST},
        {"type": "PlayerCustomController"},
        {"type": "AlertEmitter", "range": 30},
        {"type": "CharacterSounds"},
        {"type": "CharacterEffects", "hitBurst": "Tobbin/HitBurst"},
        {"type": "DeathReset", "respawn": False},
        {"type": "PlatformRider"},
        {"type": "ThirdPersonRig"},
        # Pedestrians within DETECTOR_RADIUS of the hero walk, those further away sleep.
        {"type": "TagDetector", "volumeRadius": DETECTOR_RADIUS},
        # Taking over vehicles: these are the parts of him that rest while he sits in one.
        {"type": "DriveVehicle", "characterComponents": {
            k: "Tobbin" for k in ("myRigidbody", "mySounds", "myCollider", "myInput", "myEffects", "myInventory",
                                  "myActor", "myAlerts", "myDeath", "myHealth", "myPlateforum", "myMotor", "myTpc")}},
        {"type": "LineRenderer", "enabled": False, "startWidth": 0.1, "endWidth": 0.25, "useWorldSpace": True,
         "startColor": ROPE_COLOR, "endColor": ROPE_COLOR},
    ], [
        look,
        # Where the rope of the car pull leaves his hand.
        obj("PullOrigin", position=(0.35, 1.35, 0.3)),
        obj("HitBurst", [{"type": "ParticleSystem", "playOnAwake": False, "looping": False, "emissionRate": 0,
                          "startSize": 0.15, "startSpeed": 2, "startLifetime": 0.4,
                          "startColor": [0.8, 0.1, 0.1, 1]}], position=(0, 1.2, 0)),
    ], position=START[0], tag="Player")
    hero["layer"] = 10
    return hero


def follow_camera():
    return obj("Main Camera", [
        {"type": "Camera", "fieldOfView": 60, "farClipPlane": 1500, "clearFlags": "SolidColor",
         "backgroundColor": [0.55, 0.68, 0.85, 1]},
        {"type": "AudioListener"},
        {"type": "FollowCamera", "target": "Tobbin", "distance": 4.2, "height": 1.7, "shoulder": 0.6},
    ], [
        # The pull aims where the camera looks, through the crosshair at the screen's middle; the ray
        # starts past the hero so that it never takes him for the target.
        obj("PullAim", [{"type": "PullCarScript", "player": "Tobbin", "pullOrigin": "Tobbin/PullOrigin"}],
            position=(0, 0, 5)),
    ], position=(START[0][0], START[0][1] + 3, START[0][2] - 6), tag="MainCamera")


def vehicle_camera():
    """The chase camera of the hero's car: off until boarding hands it a car. Its line of sight
    pulls in for the city's buildings (layer 0) only, never for its own car or the traffic."""
    return obj("VehicleCamera", [
        {"type": "Camera", "enabled": False, "fieldOfView": 62, "farClipPlane": 1500, "clearFlags": "SolidColor",
         "backgroundColor": [0.55, 0.68, 0.85, 1]},
        {"type": "VehicleCamera", "enabled": False, "distance": 7.0, "height": 1.4, "Angle": 12,
         "lineOfSightMask": 1},
    ], position=(START[0][0], START[0][1] + 3, START[0][2] - 8))


def round_button(name, label_text, pos, diameter, color, calls=None, hold=None, font=20, anchor=(1, 0)):
    """A round on-screen control: with `hold` it keeps a named input button down while touched,
    with `calls` it runs operations when tapped."""
    comps = [rect(pos, (diameter, diameter), anchor), image(color, "Circle")]
    if hold:
        comps.append({"type": "TouchButton", "button": hold, "pressedColor": [0.65, 0.70, 0.78, 1]})
    if calls is not None:
        comps.append({"type": "Button", "onClick": calls})
    return obj(name, comps, [
        obj("Ring", [fill(), image([1, 1, 1, 0.35], "Ring", raycastTarget=False)]),
        obj("Label", [fill(), text(label_text, font, True)]),
    ])


def tutorial_call(op):
    """A control's call that moves the first-level tutorial on."""
    return [call(TUTORIAL, op, "LevelOneTutorialHandlerScript")]


def on_foot_controls():
    """The touch controls of the hero on foot: stick and camera drag, fire, jump, swing, pull,
    fists, grenade, crouch and run. Each tutorial control also tells the tutorial it was used."""
    hero = "Tobbin"
    dark = [0.10, 0.12, 0.16, 0.55]
    return obj("Controls", [fill()], [
        # Behind every button: dragging anywhere on the right of the screen turns the camera.
        obj("CameraDrag", [rect((0, 0), (0, 0), (0.38, 0), (1, 1)), image([0, 0, 0, 0], None),
                           {"type": "TouchDragArea", "sensitivity": 0.12}]),
        obj("Joystick", [rect((180, 180), (250, 250), (0, 0)), image(dark, "Circle"),
                         {"type": "TouchJoystick", "knob": "Canvas/HUD/Controls/Joystick/Knob",
                          "onTouch": tutorial_call("joyStickTocuh")}], [
            obj("Ring", [fill(), image([1, 1, 1, 0.30], "Ring", raycastTarget=False)]),
            obj("Knob", [rect((0, 0), (110, 110)), image([1, 1, 1, 0.75], "Knob", raycastTarget=False)]),
        ]),
        round_button("Run", "RUN", (400, 80), 96, dark, hold="Run", anchor=(0, 0)),
        round_button("Crouch", "CROUCH", (400, 200), 96, dark, hold="Crouch", font=16, anchor=(0, 0)),
        round_button("Fire", "FIRE", (-140, 140), 170, [0.86, 0.26, 0.24, 0.85], hold="Fire", font=30),
        round_button("Jump", "JUMP", (-330, 75), 110, dark, hold="Jump"),
        round_button("Swing", "SWING", (-335, 205), 110, [0.20, 0.50, 0.90, 0.85],
                     [call("Abilities", "playerSwingFunction", "AbilitiesHandler"),
                      *tutorial_call("swing")]),
        round_button("Pull", "PULL", (-280, 330), 100, [0.98, 0.58, 0.16, 0.85],
                     [call(hero, "pullCarFunction", "PlayerCustomController"), *tutorial_call("pull")]),
        round_button("Melee", "FISTS", (-60, 385), 86, dark, [call(hero, "meleeSwitcher", "HeroControls")], font=17),
        round_button("Grenade", "GRENADE", (-160, 385), 86, dark, [call(hero, "GrendateToggle", "HeroControls")],
                     font=14),
    ])


def pedal(name, label_text, pos, diameter, color, op, on, off, font=20, anchor=(1, 0), size=None):
    """A held driving control: touching it calls GameControl's `op` with `on`, lifting the finger
    (or the panel going away under it) calls it with `off`."""
    shape = size if size else (diameter, diameter)
    return obj(name, [rect(pos, shape, anchor), image(color, "Circle" if not size else "RoundedRect"),
                      {"type": "TouchButton", "button": name, "pressedColor": [0.65, 0.70, 0.78, 1],
                       "onTouch": [call("GameControl", op, "GameControl", on)],
                       "onRelease": [call("GameControl", op, "GameControl", off)]}], [
        obj("Ring", [fill(), image([1, 1, 1, 0.35], "Ring" if not size else "RoundedRect", raycastTarget=False)]),
        obj("Label", [fill(), text(label_text, font, True)]),
    ])


def driving_controls():
    """The driving panel: steering on the left thumb, throttle, brake and reverse, hand brake and
    boost on the right, and the camera switch up top. Boarding shows it while the hero drives."""
    dark = [0.10, 0.12, 0.16, 0.55]
    return obj("Driving", [fill()], [
        pedal("SteerLeft", "<", (120, 140), 150, dark, "VehicleSteer", -1.0, 0.0, font=54, anchor=(0, 0)),
        pedal("SteerRight", ">", (300, 140), 150, dark, "VehicleSteer", 1.0, 0.0, font=54, anchor=(0, 0)),
        pedal("Throttle", "GAS", (-140, 150), 180, [0.22, 0.68, 0.32, 0.85], "VehicleAccelForward", 1.0, 0.0,
              font=32),
        pedal("BrakeReverse", "BRAKE", (-335, 95), 120, [0.86, 0.26, 0.24, 0.85], "VehicleAccelBack", -1.0, 0.0),
        pedal("HandBrake", "HAND\nBRAKE", (-335, 235), 110, dark, "VehicleHandBrake", True, False, font=17),
        pedal("Boost", "NITRO", (-160, 345), 104, [0.20, 0.50, 0.90, 0.85], "VehicleShift", True, False, font=20),
        round_button("Camera", "CAM", (-70, -140), 86, dark, [call("GameControl", "CameraSwitch", "GameControl")],
                     font=20, anchor=(1, 1)),
        # Inside the driving panel, so that it goes with it when the hero is on his feet again.
        button("GetOut", "GET OUT", (-230, -140), (170, 72), [call("GameControl", "GetOutVehicle", "GameControl")],
               ORANGE, anchor=(1, 1), font=24),
    ], active=False)


def tachometer():
    """The driving display: engine speed on a dial with its needle, the boost bar under it, and
    the speed and gear in the middle. Shown while the hero drives."""
    # The needle turns from 175 degrees (engine stopped) to -90 (6000 turns a minute and over): one
    # tick a 600 turns, the last four in red.
    def tick(i):
        red = i >= 9
        return obj(f"Tick{i}", [rect((0, 0), (0, 0))], [
            obj("Mark", [rect((0, 98), (5 if i % 5 else 7, 18 if i % 5 else 26)),
                         image([0.95, 0.3, 0.22, 1] if red else [1, 1, 1, 0.8], "White", raycastTarget=False)]),
        ], rotation=(0, 0, round(175 - i * 26.5, 2)))
    ticks = [tick(i) for i in range(11)]
    return obj("Tachometer", [rect((0, -20), (250, 250), (0.5, 1), None, (0.5, 1))], [
        obj("Dial", [fill(), image([0.06, 0.07, 0.10, 0.8], "Circle", raycastTarget=False)]),
        obj("Ring", [fill(), image([1, 1, 1, 0.35], "Ring", raycastTarget=False)]),
        obj("Ticks", [rect((0, 0), (0, 0))], ticks),
        obj("Needle", [rect((0, 0), (8, 200)), image([0, 0, 0, 0], None, raycastTarget=False)], [
            obj("Blade", [rect((0, 52), (7, 100)), image([1, 0.45, 0.15, 1], "RoundedRect", raycastTarget=False)]),
        ], rotation=(0, 0, 175)),
        obj("Hub", [rect((0, 0), (26, 26)), image([0.85, 0.85, 0.9, 1], "Circle", raycastTarget=False)]),
        obj("Speed", [rect((0, -42), (180, 52)), text("0", 40, True)]),
        obj("Unit", [rect((0, -74), (120, 24)), text("KM/H", 16, color=DIM)]),
        obj("Gear", [rect((0, 44), (80, 48)), text("N", 34, True)]),
        obj("ShiftBar", [rect((0, -110), (200, 14)), image([0, 0, 0, 0.6], "RoundedRect", raycastTarget=False)], [
            obj("Fill", [rect((-100, 0), (200, 14), (0.5, 0.5), None, (0, 0.5)),
                         image([0.25, 0.6, 1.0, 0.95], "RoundedRect", raycastTarget=False)]),
        ]),
    ], active=False)


# What the first-level tutorial says, step by step (steps 0-4 follow the controls in order; the last
# panel's NEXT opens step 5, whose GOT IT ends the tutorial).
TUTORIAL_STEPS = [
    "Drag the stick to walk around the block.",
    "Tap WEAPON to open your guns.",
    "Pick a weapon. The pistol and the bat are always yours.",
    "Tap PULL to throw your rope. Pull a passing car to a stop to take it.",
    "Tap SWING to fly over the street on your rope.",
    "Hold FIRE to shoot. Take down the gangsters by the yellow beacons.",
    "Nice swing! Drag across the screen to look around.",
]


# The tutorial's highlight of each step; the weapon step's frames the weapon panel from inside it.
WEAPON_STEP = 2
# The hints' top edge below the screen's top, clear of the pause button's row.
TUTORIAL_PANEL_TOP = 60
TUTORIAL_HIGHLIGHTS = [f"Canvas/WeaponsPanel/Highlight{i}" if i == WEAPON_STEP else f"Canvas/Tutorial/Highlight{i}"
                       for i in range(7)]
HIGHLIGHT_PULSE = {"type": "TextAnimation", "speed": 2.0, "scaleAmount": 0.08, "fadeAmount": 0.4}


def weapon_highlight():
    """A soft frame just outside the weapon panel: drawn under its buttons, shown with the panel only."""
    return obj(f"Highlight{WEAPON_STEP}", [rect((0, 0), (20, 20), (0, 0), (1, 1))], [
        obj("Ring", [fill(), image([1, 0.84, 0.3, 0.35], "RoundedRect", raycastTarget=False), HIGHLIGHT_PULSE]),
    ], active=False)


def tutorial_ui(gm):
    """The tutorial's own interface: one panel and one highlight per step, all hidden until a step
    shows them. The highlights ring the control that the step is about."""
    # Centre of each step's control, in canvas units from the given anchor.
    targets = [((0, 0), (180, 180), 290), ((1, 0), (-125, 280), 190), ((0.5, 1), (0, -120), 960),
               ((1, 0), (-280, 330), 140), ((1, 0), (-335, 205), 150), ((1, 0), (-140, 140), 210),
               ((0.5, 0.5), (0, -275), None)]
    panels, rings = [], []
    for i, t in enumerate(TUTORIAL_STEPS):
        extra = []
        if i == 6:
            extra = [button("Next", "NEXT", (230, -50), (150, 52), [call(TUTORIAL, "TriggerTutorial",
                                                                         "LevelOneTutorialHandlerScript", 5),
                                                                    call(f"Canvas/Tutorial/Panel{i}", "SetActive",
                                                                         "GameObject", False)],
                            GREEN, font=22)]
        elif i == 5:
            extra = [button("Done", "GOT IT", (230, -50), (150, 52), [call(gm, "GenericClickSoundMethod", "UIManager"),
                                                                      call(TUTORIAL, "OnTutorialComplete",
                                                                           "LevelOneTutorialHandlerScript")],
                            GREEN, font=22)]
        height = 170 if extra else 130
        # Up under the health bar, over the sky: the street and its gangsters stay in sight, and
        # the hint never lies over the GET IN button that a pulled car brings up. It takes no
        # presses, so a control under its corner still answers.
        panels.append(obj(f"Panel{i}", [rect((0, -TUTORIAL_PANEL_TOP), (620, height), (0.5, 1), None, (0.5, 1)),
                                        image([0.03, 0.04, 0.07, 0.88], raycastTarget=False)], [
            obj("Stripe", [rect((8, 0), (10, height - 20), (0, 0.5), None, (0, 0.5)),
                           image(ORANGE, raycastTarget=False)]),
            obj("Text", [rect((10, 25 if extra else 0), (560, 90)),
                         text("", 26, True, align="MiddleLeft"),
                         {"type": "AutoTyper", "textBox": f"Canvas/Tutorial/Panel{i}/Text", "text": t}]),
        ] + extra, active=False))
        anchor, pos, size = targets[i]
        if i == WEAPON_STEP:
            continue  # inside the weapon panel
        if size is None:  # the camera: a hint under the hero, inside the drag area for either hand
            rings.append(obj(f"Highlight{i}", [rect(pos, (260, 84), anchor)], [
                obj("Frame", [fill(), image([1, 0.84, 0.3, 0.30], raycastTarget=False), HIGHLIGHT_PULSE]),
                obj("Label", [fill(), text("DRAG HERE TO LOOK AROUND", 20, True)]),
            ], active=False))
            continue
        rings.append(obj(f"Highlight{i}", [rect(pos, (size, size), anchor)], [
            obj("Ring", [fill(), image([1, 0.84, 0.3, 0.95], "Ring", raycastTarget=False), HIGHLIGHT_PULSE]),
        ], active=False))
    return obj("Tutorial", [fill()], rings + panels)


def tutorial_handler():
    """The tutorial's driver; it lives in level 1's content, so only level 1 teaches."""
    ctl = "Canvas/HUD/Controls"
    # The steps switch controls 0, 4 and 7: RUN comes with the walking step and goes with the weapon
    # step, PULL and SWING go once used; everything comes back at the end. The weapon button stays,
    # so a player who lets the weapon panel close can open it again.
    controls = [f"{ctl}/Run", f"{ctl}/Fire", f"{ctl}/Jump", "Canvas/HUD/Weapons", f"{ctl}/Pull", f"{ctl}/Crouch",
                f"{ctl}/Melee", f"{ctl}/Swing", f"{ctl}/Grenade"]
    return obj("Tutorial", [
        {"type": "LevelOneTutorialHandlerScript",
         "objToDisableAtStart": [f"{ctl}/Jump", f"{ctl}/Run", f"{ctl}/Crouch", f"{ctl}/Melee", f"{ctl}/Grenade",
                                 "Canvas/HUD/Mission"],
         "infoPanels": [f"Canvas/Tutorial/Panel{i}" for i in range(7)],
         "tutEvents": TUTORIAL_HIGHLIGHTS,
         "controlButtons": controls, "tutOff": "Canvas/Tutorial", "player": "Tobbin"},
        {"type": "AudioSource", "clip": "click", "playOnAwake": False},
    ], active=False)  # LET'S GO starts it, once the briefing is read


# ---------------------------------------------------------------- minimap and enemy indicators
MAP_PICTURE = {"picture": "CityMap", "worldMin": list(MAP_MIN), "worldMax": list(MAP_MAX)}
RADAR_SIZE = 190  # the radar's disc, top left: under the pause button and clear of the weapon panel
RADAR_ICON = 12  # the markers' icons (the car, gangster and item templates use about this size)
BIG_MAP_FRAME = (1160, 600)
BIG_MAP_HALF_HEIGHT = 240  # metres from the big map's centre to its top edge


# Touch aiming's pull towards an enemy near the crosshair: degrees a second at most, the cone's
# half-angle in degrees and the reach in metres.
AIM_ASSIST = {"strength": 45, "cone": 9, "reach": 70}


def combat_feedback():
    """The fight's feedback over the crosshair and round the screen: a white flash of four strokes
    when one of the hero's shots lands, a bigger red one for a kill, and a red arc on the screen's
    edge turned towards whoever hurt him. They take no presses and sit under the radar."""
    return obj("CombatFeedback", [fill(), {"type": "CombatFeedback", "hero": "Tobbin",
                                           "hitMarker": "Canvas/CombatFeedback/HitMarker",
                                           "killMarker": "Canvas/CombatFeedback/KillMarker",
                                           "damageArc": "Canvas/CombatFeedback/DamageArc"}], [
        obj("HitMarker", [rect((0, 0), (62, 62)), image([1, 1, 1, 0.95], "HudHitMarker", raycastTarget=False)],
            active=False),
        obj("KillMarker", [rect((0, 0), (84, 84)), image([1, 0.2, 0.16, 1], "HudHitMarker", raycastTarget=False)],
            active=False),
        obj("DamageArc", [rect((0, 0), (250, 62)), image([0.95, 0.1, 0.08, 0.8], "HudDamageArc",
                                                                raycastTarget=False)], active=False),
    ])


def objective_indicators():
    """The live objectives on screen, each with its icon and distance, and the nearest one held on
    the screen's edge with an arrow when it is out of view: over the radar, so that an arrow on the
    left edge is never hidden under it, and under the big map and the menus."""
    # The panels over the view (banners, hints, the top row, the radar, the speedometer) and the
    # controls push an indicator that would lie over them out of their way.
    keep_clear = ([f"Canvas/PickUpTextPanel/Banner{i}" for i in range(len(BANNERS))]
                  + [f"Canvas/Tutorial/Panel{i}" for i in range(len(TUTORIAL_STEPS))]
                  + ["Canvas/HUD/Pause", "Canvas/HUD/HeroHealth", "Canvas/HUD/Mission", "Canvas/HUD/MissionTimer",
                     "Canvas/Minimap", "Canvas/HUD/Tachometer", "Canvas/HUD/GetIn", "Canvas/HUD/Weapons",
                     "Canvas/HUD/Ammo"]
                  + [f"Canvas/HUD/Controls/{c}" for c in ("Joystick", "Run", "Crouch", "Fire", "Jump", "Swing", "Pull",
                                                          "Melee", "Grenade")]
                  + [f"Canvas/HUD/Driving/{c}" for c in ("SteerLeft", "SteerRight", "Throttle", "BrakeReverse",
                                                         "HandBrake", "Boost", "Camera", "GetOut")])
    return obj("ObjectiveIndicators", [fill(), {"type": "ObjectiveDisplay",
                                                "IndicatorPrototype": "ObjectiveIndicator",
                                                "player": "Tobbin", "keepClear": keep_clear}])


def objective_template():
    """An objective's indicator: the icon in the marker's colour, the distance under it and an
    arrow that shows only at the edge."""
    return obj("ObjectiveIndicator", [rect((0, 0), (52, 52))], [
        obj("Icon", [rect((0, 0), (44, 44)), image(GOLD, "HudObjective", raycastTarget=False)]),
        obj("Distance", [rect((0, 38), (120, 28)), text("", 20, True)]),
        obj("Arrow", [rect((0, 46), (26, 22)), image([1, 1, 1, 0.95], "Arrow", raycastTarget=False)],
            active=False),
    ])


def enemy_indicators():
    """The health bars and edge arrows of the enemies: over the HUD's controls (they take no
    presses), so an arrow at the edge stays readable over the stick, under the big map and menus."""
    return obj("EnemyIndicators", [fill(), {"type": "EnemyDisplayManager", "HealthPrototype": "EnemyHealthBar",
                                            "ArrowPrototype": "EnemyArrow", "Player": "Tobbin", "Offset": [0, 0.012],
                                            "HeadHeight": 2.0}])


def indicator_templates():
    """The two indicator templates: a bar filled by the enemy's health and an arrow pointing up."""
    bar = obj("EnemyHealthBar", [rect((0, 0), (84, 12)), image([0, 0, 0, 0.6], raycastTarget=False)], [
        obj("Fill", [rect((0, 0), (-4, -4), (0, 0), (1, 1)),
                     image([0.92, 0.22, 0.18, 1], "White", imageType="Filled", fillMethod="Horizontal",
                           fillAmount=1.0, raycastTarget=False),
                     {"type": "HealthBar"}]),
    ])
    arrow = obj("EnemyArrow", [rect((0, 0), (40, 40)), image([0.95, 0.25, 0.2, 0.9], "Arrow", raycastTarget=False)])
    for t in (bar, arrow, objective_template()):
        with open(os.path.join(OUT, "..", "templates", t["name"] + ".json"), "w") as f:
            json.dump(t, f, indent=1)
            f.write("\n")


def minimap():
    """The radar: the city's map round the hero, north up, with the hero's arrow in the middle and
    the markers' icons; things just beyond its reach sit faded on the rim. A tap opens the big map.
    It lies over the enemy indicators, so no health bar is ever drawn across it."""
    inner = RADAR_SIZE - 12
    return obj("Minimap", [rect((24 + RADAR_SIZE / 2, -194 - RADAR_SIZE / 2), (RADAR_SIZE, RADAR_SIZE), (0, 1)),
                           image([0.06, 0.08, 0.11, 0.9], "Circle"),
                           {"type": "Button", "onClick": [call("Canvas/BigMap", "SetActive", "GameObject", True),
                                                          call("GameControl", "ShowBigMap", "GameUI", True)]},
                           {"type": "MapCanvasController", "playerTransform": "Tobbin", "radarDistance": 10,
                            "scale": 5, "hideOutOfRadius": False, "maxRadarDistance": 16, "useOpacity": True,
                            "minimalOpacity": 0.35, "rotateMap": False}], [
        obj("InnerMap", [rect((0, 0), (inner, inner)), {"type": "InnerMap"}], [
            obj("Picture", [fill(), {"type": "MapPicture", **MAP_PICTURE, "radar": "Canvas/Minimap",
                                     "markerSize": RADAR_ICON, "raycastTarget": True}]),
            obj("MarkerGroup", [fill(), {"type": "MarkerGroup"}]),
        ]),
        obj("Rim", [rect((0, 0), (inner + 6, inner + 6)), image([1, 1, 1, 0.85], "MapRim", raycastTarget=False)]),
        obj("North", [rect((0, inner / 2 + 12), (24, 24)), image([0.06, 0.08, 0.11, 0.95], "Circle",
                                                                raycastTarget=False)], [
            obj("Label", [fill(), text("N", 15, True, shadow=False)])]),
        obj("Arrow", [rect((0, 0), (28, 28)), image(WHITE, "MapArrowHero", raycastTarget=False), {"type": "MapArrow"}]),
    ])


def big_map_camera():
    """The big map's view: a camera looking straight down that never draws; the big map shows the
    ground it frames and the drag moves it."""
    return obj("BigMapCamera", [{"type": "Camera", "enabled": False, "orthographic": True,
                                 "orthographicSize": BIG_MAP_HALF_HEIGHT, "depth": -10}],
               position=(START[0][0], 400, START[0][2]), rotation=(90, 0, 0))


def big_map():
    """The city map over the whole screen: it opens on the hero and pans by dragging."""
    w, h = BIG_MAP_FRAME
    inset = 16
    half_w = BIG_MAP_HALF_HEIGHT * (w - inset) / (h - inset)
    # The drag keeps the picture under the finger: metres per canvas unit over the axis units the
    # drag counts per canvas unit.
    sensitivity = 0.1
    pan = round(2 * BIG_MAP_HALF_HEIGHT / (h - inset) / sensitivity, 3)
    limit_min = [min(MAP_MIN[0] + half_w, (MAP_MIN[0] + MAP_MAX[0]) / 2), MAP_MIN[1] + BIG_MAP_HALF_HEIGHT]
    limit_max = [max(MAP_MAX[0] - half_w, (MAP_MIN[0] + MAP_MAX[0]) / 2), MAP_MAX[1] - BIG_MAP_HALF_HEIGHT]
    return obj("BigMap", [fill(), image([0.04, 0.05, 0.08, 0.94], None)], [
        obj("Frame", [rect((0, -22), (w, h)), image(SLATE_LIGHT)], [
            obj("Picture", [rect((0, 0), (-inset, -inset), (0, 0), (1, 1)),
                            {"type": "MapPicture", **MAP_PICTURE, "view": "BigMapCamera", "hero": "Tobbin",
                             "heroSprite": "MapArrowHero", "heroSize": 34, "iconSize": 20},
                            {"type": "MoveMap", "bigMapView": "BigMapCamera", "centreOn": "Tobbin",
                             "sensitivity": sensitivity, "panSpeed": pan,
                             "limitMin": [round(v, 2) for v in limit_min],
                             "limitMax": [round(v, 2) for v in limit_max]}]),
        ]),
        label("Title", "CITY MAP", (40, -34), (400, 44), 30, anchor=(0, 1), pivot=(0, 0.5), bold=True,
              align="MiddleLeft"),
        label("Hint", "Drag to move the map", (0, -34), (500, 40), 20, anchor=(0.5, 1), color=DIM),
        button("Close", "CLOSE", (-30, -34), (150, 52), [call("Canvas/BigMap", "SetActive", "GameObject", False),
                                                         call("GameControl", "ShowBigMap", "GameUI", False)],
               ORANGE, anchor=(1, 1), pivot=(1, 0.5), font=22),
    ], active=False)


def mission_timer():
    """The race against the clock under the health bar (clear of the driving panel's buttons up
    right): a level's Countdown writes the time left here and shows it while the clock runs."""
    return obj("MissionTimer", [rect((130, -82), (230, 50), (0, 1), None, (0, 0.5)),
                                image([0.45, 0.06, 0.05, 0.75])], [
        obj("Time", [fill(), text("TIME 0:00", 28, True, color=GOLD)]),
    ], active=False)


def game(use_rig):
    gm = "GameManager"
    ui = "Canvas"
    if use_rig:
        look = obj("HeroLook", [{"type": "Animator", "enabled": False}], template="HeroLook")
        body_path = "Tobbin/HeroLook/hips/spine/torsoMesh"
        gadgets = [f"Tobbin/HeroLook/hips/spine/head/headPoint/Gadget{i}" for i in range(5)]
    else:
        look = mesh("Body", "Capsule", color_mat([0.85, 0.2, 0.2, 1]), (0, 1, 0), (0.8, 1, 0.8), children=[
            mesh("Head", "Sphere", color_mat([0.95, 0.8, 0.68, 1]), (0, 1.25, 0), (0.7, 0.5, 0.7), children=[
                mesh(f"Gadget{i}", "Cylinder", color_mat([[0.1, 0.1, 0.12, 1], [0.9, 0.9, 0.2, 1], [0.2, 0.2, 0.9, 1],
                                                          [0.9, 0.3, 0.1, 1], [0.6, 0.3, 0.8, 1]][i]),
                     (0, 0.8 + 0.1 * i, 0), (0.9, 0.2, 0.9), active=False) for i in range(5)
            ]),
        ])
        body_path = "Tobbin/Body"
        gadgets = [f"Tobbin/Body/Head/Gadget{i}" for i in range(5)]
    hero = hero_object(look)
    banners = []
    for i, t in enumerate(BANNERS):
        # Wide enough for the longest line on one row ("GATLING GUN ONLY THIS MISSION").
        banners.append(obj(f"Banner{i}", [rect((0, -150 - 0 * i), (660, 70), (0.5, 1)), image([0.03, 0.04, 0.07, 0.85]),
                                          {"type": "Animator", "controller": "banner"}], [
            obj("Stripe", [rect((8, 0), (10, 54), (0, 0.5), None, (0, 0.5)), image(ORANGE if i < 5 else RED)]),
            label("Text", t, (10, 0), (620, 60), 28, bold=True),
        ]))
    landing_texts = [obj(f"Text{n}", [rect((0, 10), (620, 170)), text(LANDING[n - 1], 28, color=DIM)],
                         active=False) for n in range(1, 13)]
    canvas = obj(ui, [{"type": "Canvas"}], [
        obj("HUD", [fill(), handed_layout()], [
            on_foot_controls(),
            driving_controls(),
            tachometer(),
            # Shown while the hero stands at a vehicle's door handle.
            button("GetIn", "GET IN", (0, 170), (220, 80), [call("GameControl", "GetInVehicle", "GameControl")],
                   GREEN, anchor=(0.5, 0), font=30, active=False),
            button("Pause", "II", (24, -24), (84, 84), [call(gm, "OnPause", "UIManager")], SLATE,
                   anchor=(0, 1), pivot=(0, 1), font=34),
            obj("HeroHealth", [rect((130, -40), (300, 22), (0, 1), None, (0, 0.5)), image([0, 0, 0, 0.5])], [
                obj("Fill", [rect((0, 0), (-6, -6), (0, 0), (1, 1)),
                             image([0.30, 0.85, 0.40, 1], "White", imageType="Filled", fillMethod="Horizontal",
                                   fillAmount=1.0, raycastTarget=False),
                             {"type": "HealthBar", "target": "Tobbin"}]),
            ]),
            obj("Mission", [rect((-30, -30), (300, 64), (1, 1), None, (1, 1)), image([0.03, 0.04, 0.07, 0.7])], [
                obj("Count", [fill(), text("", 28, True, color=GOLD),
                              {"type": "MissionCounter", "label": "Canvas/HUD/Mission/Count"}]),
            ]),
            mission_timer(),
            obj("Ammo", [rect((-140, 30), (200, 36), (1, 0)),
                         text("", 24, True, color=GOLD), {"type": "AmmoCounter", "hero": "Tobbin"}]),
            button("Weapons", "WEAPON", (-125, 280), (150, 60), [call(gm, "selectWeapon", "UIManager"),
                                                                *tutorial_call("weapongSwitcher")],
                   ORANGE, anchor=(1, 0), font=22),
            obj("PullCrossHair", [rect((0, 0), (54, 54)), image([1, 1, 1, 0.85], "Ring", raycastTarget=False)], [
                obj("Dot", [rect((0, 0), (8, 8)), image([1, 0.5, 0.2, 1], "Circle", raycastTarget=False)]),
            ]),
        ]),
        enemy_indicators(),
        combat_feedback(),
        minimap(),
        objective_indicators(),
        big_map(),
        # A pickup's banner lies under the weapon panel that the player opened: on the levels of one
        # weapon the level's banner is still up when he first looks for that weapon's button.
        obj("PickUpTextPanel", [fill()], banners),
        weapon_panel(),
        tutorial_ui(gm),
        obj("LandingPanel", [fill()], [
            obj("Shade", [fill(), image([0, 0, 0, 0.45], None)]),
            panel("Panel", (720, 420), [
                obj("Ribbon", [rect((0, 160), (520, 76)), image(ORANGE)], [
                    label("Title", "YOUR MISSION", (0, 0), (500, 60), 38, bold=True)]),
                obj("Texts", [fill()], landing_texts),
                button("Ok", "LET'S GO", (0, -140), (260, 84),
                       [call(gm, "landingInstuctionOk", "UIManager"),
                        call(TUTORIAL, "SetActive", "GameObject", True)], GREEN, font=32),
            ]),
        ]),
        result_panel("PauseScreen", "PAUSED", SLATE_LIGHT, [], [
            button("Resume", "RESUME", (0, 30), (360, 84), [call(gm, "OnResume", "UIManager")], GREEN, font=32),
            button("Restart", "RESTART", (-195, -100), (180, 72), [call(gm, "OnRestart", "UIManager")], ORANGE, font=24),
            button("Settings", "SETTINGS", (0, -100), (180, 72),
                   [call(f"{ui}/SettingsPanel", "Open", "SettingsPanel")], SLATE_LIGHT, font=24),
            button("Menu", "MENU", (195, -100), (180, 72), [call(gm, "GoToMainMenu", "UIManager")], BLUE, font=24),
        ]),
        settings_panel(f"{ui}/PauseScreen"), settings_click(),
        result_panel("WinScreen", "MISSION COMPLETE", GREEN, [
            obj("CashReward", [rect((0, 40), (620, 70)), text("YOU HAVE EARNED 0 $", 38, True, color=GOLD)]),
        ], [
            button("Next", "NEXT", (0, -70), (300, 84), [call(gm, "NextLevel", "UIManager")], ORANGE, font=34),
            button("Restart", "REPLAY", (-190, -170), (180, 60), [call(gm, "OnRestart", "UIManager")], SLATE_LIGHT,
                   font=22),
            button("Menu", "MENU", (190, -170), (180, 60), [call(gm, "GoToMainMenu", "UIManager")], SLATE_LIGHT,
                   font=22),
        ]),
        result_panel("LoseScreen", "MISSION FAILED", RED, [
            label("Message", "The city still needs you.", (0, 50), (620, 60), 30, color=DIM),
        ], [
            button("Retry", "TRY AGAIN", (0, -60), (300, 84), [call(gm, "OnRestart", "UIManager")], ORANGE, font=32),
            button("Levels", "MISSIONS", (-190, -170), (180, 60), [call(gm, "NextLevel", "UIManager")], SLATE_LIGHT,
                   font=22),
            button("Menu", "MENU", (190, -170), (180, 60), [call(gm, "GoToMainMenu", "UIManager")], SLATE_LIGHT,
                   font=22),
        ]),
        obj("FadeScreen", [fill(), image([0, 0, 0, 1], None)], active=False),
        loading_screen("Pull a passing car to a stop with your rope to take it.", active=True),
    ])
    manager = obj(gm, [
        {"type": "GameManager", "CamersScript": "Main Camera", "tobbin": "Tobbin",
         **{f"lv{n}": f"Levels/lv{n}" for n in range(1, 13)},
         "bodyMatList": ([f"Body{i}" for i in range(5)] if use_rig else
                         [color_mat(c) for c in [[0.85, 0.2, 0.2, 1], [0.2, 0.45, 0.9, 1], [0.2, 0.7, 0.35, 1],
                                                  [0.95, 0.75, 0.2, 1], [0.6, 0.3, 0.8, 1]]]),
         "bodyMat": body_path, "playerGudgets": gadgets,
         "gunsButton": [f"{ui}/WeaponsPanel/Buttons/Gun{i}" for i in range(6)]},
        {"type": "UIManager", "clickSound": "click", "myAudio": gm, "pauseScreen": f"{ui}/PauseScreen",
         "gameWinScreen": f"{ui}/WinScreen",
         "landindText": [f"{ui}/LandingPanel/Panel/Texts/Text{n}" for n in range(1, 13)],
         "landingInstrutionPanel": f"{ui}/LandingPanel",
         "pickUpText": [f"{ui}/PickUpTextPanel/Banner{i}" for i in range(7)],
         "pickUpTextPanel": f"{ui}/PickUpTextPanel", "gameLoseScreen": f"{ui}/LoseScreen",
         "fadeScreen": f"{ui}/FadeScreen", "GamePlay_Bg": "Sounds/GamePlay_Bg", "win_Sound": "Sounds/Win",
         "lose_Sound": "Sounds/Lose", "cashRewardTxt": f"{ui}/WinScreen/Panel/CashReward",
         "weaponsSelectionPanel": f"{ui}/WeaponsPanel", "pullCrossHair": f"{ui}/HUD/PullCrossHair",
         "LoadingDailog": f"{ui}/LoadingDailog", "LoadingFiller": f"{ui}/LoadingDailog/Bar/LoadingFiller"},
        click_source(),
    ])
    scene = world()
    levels = next(o for o in scene if o["name"] == "Levels")
    levels["children"][0].setdefault("children", []).append(tutorial_handler())
    # The registry hands boarding the chase camera of this scene.
    registry = next(o for o in scene if o["name"] == "AIContoller")
    registry["components"][0]["vehicleCamera"] = "VehicleCamera"
    write("GamePlay", scene + [
        hero,
        follow_camera(),
        vehicle_camera(),
        big_map_camera(),
        obj("GameControl", [{"type": "GameControl", "controlMode": "touch", "getInVehicle": f"{ui}/HUD/GetIn"},
                            {"type": "GameUI", "getOutBtn": f"{ui}/HUD/Driving/GetOut",
                             "onFootOnly": [f"{ui}/HUD/Weapons", f"{ui}/HUD/Ammo"],
                             "panels": {"tachometer": f"{ui}/HUD/Tachometer", "bigMap": f"{ui}/BigMap",
                                        "vehicleControl": f"{ui}/HUD/Driving",
                                        "playerControl": f"{ui}/HUD/Controls"},
                             "vehicleUI": {"tachometerNeedle": f"{ui}/HUD/Tachometer/Needle",
                                           "barShiftGUI": f"{ui}/HUD/Tachometer/ShiftBar/Fill",
                                           "speedText": f"{ui}/HUD/Tachometer/Speed",
                                           "gearText": f"{ui}/HUD/Tachometer/Gear"}}]),
        # Every car's tyre marks, in one mesh at the world origin.
        obj("Skidmarks", [{"type": "MeshFilter"}, {"type": "MeshRenderer", "material": "SkidMark", "castShadows": False},
                          {"type": "Skidmarks", "maxMarks": 2048}]),
        obj("Abilities", [{"type": "AbilitiesHandler", "Player": "Tobbin", "defaultSwingTime": 1.2}]),
        obj("Sounds", children=[
            obj("GamePlay_Bg", [{"type": "AudioSource", "clip": "background_loop", "loop": True, "volume": 0.5,
                                 "group": "Music"}], active=False),
            obj("Win", [{"type": "AudioSource", "clip": "win", "group": "Music"}], active=False),
            obj("Lose", [{"type": "AudioSource", "clip": "lose", "group": "Music"}], active=False),
        ]),
        canvas,
        manager,
        settings_loader(),
    ])


def main():
    # The dressed rig and the weapon models are the real look; --placeholders brings back the
    # stand-ins built from plain primitives, for trying layouts without them.
    use_rig = "--placeholders" not in sys.argv
    os.makedirs(OUT, exist_ok=True)
    consent()
    menu_city()
    menu()
    shops(use_rig)
    level_selection()
    game(use_rig)
    indicator_templates()
    with open(os.path.join(OUT, "build.json"), "w") as f:
        json.dump({"scenes": ["Consent", "Menu", "Character Selection", "Gun Selection", "LevelSelection",
                              "GamePlay"]}, f)
        f.write("\n")


if __name__ == "__main__":
    main()
