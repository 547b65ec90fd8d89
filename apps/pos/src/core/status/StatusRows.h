/* Gives callers a reference to a StatusRowsDoorProbe through a static call. */
class StatusRowsDoorProbe
{
public:
    static StatusRowsDoorProbe &instance();
};
