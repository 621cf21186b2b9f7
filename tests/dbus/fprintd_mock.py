'''fprintd mock template for python3-dbusmock

One reader at /net/reactivated/Fprint/Device/0 with the fingers a test enrolls. The test
drives it through the org.freedesktop.DBus.Mock interface of the manager:
SetDevicePresent(b) and SetEnrolledFingers(as); it answers a verification by calling
EmitSignal on the device object.
'''

import dbus

from dbusmock import MOCK_IFACE

BUS_NAME = 'net.reactivated.Fprint'
MAIN_OBJ = '/net/reactivated/Fprint/Manager'
MAIN_IFACE = 'net.reactivated.Fprint.Manager'
SYSTEM_BUS = True

DEVICE_PATH = '/net/reactivated/Fprint/Device/0'
DEVICE_IFACE = 'net.reactivated.Fprint.Device'
MANAGER = 'objects["%s"]' % MAIN_OBJ


def error(name, text):
    return 'raise dbus.exceptions.DBusException(%r, name=%r)' % (text, 'net.reactivated.Fprint.Error.' + name)


def load(mock, parameters):
    mock.fp_device_present = True
    mock.fp_enrolled = ['right-index-finger']
    mock.AddMethods(MAIN_IFACE, [
        ('GetDevices', '', 'ao',
         'ret = [dbus.ObjectPath(%r)] if self.fp_device_present else []' % DEVICE_PATH),
        ('GetDefaultDevice', '', 'o',
         'if not self.fp_device_present:\n    %s\nret = dbus.ObjectPath(%r)'
         % (error('NoSuchDevice', 'No devices available'), DEVICE_PATH)),
    ])
    mock.AddObject(DEVICE_PATH, DEVICE_IFACE, {
        'name': 'Mock Fingerprint Reader',
        'num-enroll-stages': dbus.Int32(5),
        'scan-type': 'press',
    }, [
        ('ListEnrolledFingers', 's', 'as',
         'if not %s.fp_enrolled:\n    %s\nret = %s.fp_enrolled'
         % (MANAGER, error('NoEnrolledPrints', 'No fingerprints enrolled'), MANAGER)),
        ('Claim', 's', '', ''),
        ('Release', '', '', ''),
        ('VerifyStart', 's', '', ''),
        ('VerifyStop', '', '', ''),
    ])


@dbus.service.method(MOCK_IFACE, in_signature='b', out_signature='')
def SetDevicePresent(self, present):
    self.fp_device_present = bool(present)


@dbus.service.method(MOCK_IFACE, in_signature='as', out_signature='')
def SetEnrolledFingers(self, fingers):
    self.fp_enrolled = [str(f) for f in fingers]
